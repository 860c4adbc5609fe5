// The local time of day, as the text the upload makes its remote names from:
// hours without a leading zero, minutes and seconds, separated by ":"
// ("9:05:37", "14:05:37"), and the local date and time together, as the
// journal of sent registers stamps its lines. SystemClock reads the host's
// local time (the C library on POSIX, GetLocalTime on Windows) once per
// call, its text made from that reading; FakeClock
// gives a fixed text and a moment a test sets, for tests. LocalToday is the
// host's local date. Nothing here raises.
#pragma once

#include <string>

struct LocalDate {
  int year = 0;   // 2026
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  bool operator==(const LocalDate&) const = default;
};
LocalDate LocalToday();

struct LocalDateTime {
  LocalDate date;
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
  bool operator==(const LocalDateTime&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string TimeOfDayText() const = 0;
  virtual LocalDateTime Now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::string TimeOfDayText() const override;
  LocalDateTime Now() const override;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::string text, LocalDateTime now = {{2026, 12, 14}, 14, 5, 37})
      : text_(std::move(text)), now_(now) {}
  std::string TimeOfDayText() const override { return text_; }
  LocalDateTime Now() const override { return now_; }
  void Set(std::string text, LocalDateTime now) {
    text_ = std::move(text);
    now_ = now;
  }

 private:
  std::string text_;
  LocalDateTime now_;
};
