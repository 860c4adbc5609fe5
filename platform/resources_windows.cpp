/*
 * Gets the process's user and system times from GetProcessTimes and its peak working set from
 * GetProcessMemoryInfo, returning 0 when either call fails.
 */
#include <windows.h>

#include <psapi.h>

#include "platform/resources.h"

namespace {

double Seconds(const FILETIME& t) {  // in units of 100 ns
  return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

}  // namespace

double ProcessCpuSeconds() {
  FILETIME created, ended, system, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &system, &user)) return 0;
  return Seconds(user) + Seconds(system);
}

long PeakResidentKb() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  // PeakWorkingSetSize is in bytes, so dividing by 1024 gives kilobytes, rounded down.
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}
