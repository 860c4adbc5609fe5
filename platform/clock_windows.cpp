/*
 * One GetLocalTime call gives the date and the time of day together.
 */
#include <windows.h>

#include "platform/clock.h"

LocalDateTime SystemClock::Now() const {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {{local.wYear, local.wMonth, local.wDay}, local.wHour, local.wMinute, local.wSecond};
}
