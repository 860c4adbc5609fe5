// The local time of day, as the text the upload makes its remote names from:
// hours without a leading zero, minutes and seconds, separated by ":"
// ("9:05:37", "14:05:37"). SystemClock reads the host's local time (the C
// library on POSIX, GetLocalTime on Windows); FakeClock gives a fixed text,
// for tests. LocalToday is the host's local date. Nothing here raises.
#pragma once

#include <string>

struct LocalDate {
  int year = 0;   // 2026
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};
LocalDate LocalToday();

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string TimeOfDayText() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::string TimeOfDayText() const override;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::string text) : text_(std::move(text)) {}
  std::string TimeOfDayText() const override { return text_; }

 private:
  std::string text_;
};
