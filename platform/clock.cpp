#include "platform/clock.h"

#include <cstdio>

// Each host reads its local time once, in SystemClock::Now; the date and
// the time of day are that reading.

LocalDate LocalToday() { return SystemClock().Now().date; }

std::string SystemClock::TimeOfDayText() const {
  const LocalDateTime now = Now();
  char text[40];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", now.hour, now.minute, now.second);
  return text;
}
