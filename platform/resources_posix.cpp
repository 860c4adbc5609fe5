/*
 * Reads the process's user plus system processor time and its peak resident size from getrusage,
 * returning 0 if the call fails.
 */
#include <sys/resource.h>

#include "platform/resources.h"

double ProcessCpuSeconds() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long PeakResidentKb() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return u.ru_maxrss;
}
