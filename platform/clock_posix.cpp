/*
 * Takes the host's local time from the C library; LocalToday, TimeOfDayText and Now each make
 * their own reading through LocalNow.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace {

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

LocalDate LocalToday() {
  const std::tm local = LocalNow();
  // tm_year counts from 1900 and tm_mon from 0, so a reading of 126 and 11 gives year 2026, month
  // 12.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string SystemClock::TimeOfDayText() const {
  const std::tm local = LocalNow();
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

LocalDateTime SystemClock::Now() const {
  const std::tm local = LocalNow();
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          local.tm_hour,
          local.tm_min,
          local.tm_sec};
}
