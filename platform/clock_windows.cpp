#include <windows.h>

#include <cstdio>

#include "platform/clock.h"

LocalDate LocalToday() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {local.wYear, local.wMonth, local.wDay};
}

std::string SystemClock::TimeOfDayText() const {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  char text[16];
  std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(local.wHour),
                static_cast<unsigned>(local.wMinute), static_cast<unsigned>(local.wSecond));
  return text;
}

LocalDateTime SystemClock::Now() const {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {{local.wYear, local.wMonth, local.wDay}, local.wHour, local.wMinute, local.wSecond};
}
