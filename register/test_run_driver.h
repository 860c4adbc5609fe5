// What the tests that start the processing run as a process of its own
// (run_driver: kill_test, concurrent_runs_test) share: the run's outputs, a
// payment list of many rows written through the engine's statements, and
// the driver as a child process whose letters are read with a bound on
// every wait. Tests only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "dbase/query.h"
#include "platform/file_system.h"
#include "platform/test_host.h"
#include "register/run_files.h"

namespace run_driver_test {

inline const char* const kOutputs[] = {kDumpFile, kRegisterFile, kControlFile};

// The list `name` in `dir` in the standard layout, of `rows` rows; `values`
// gives a row's FAMILY, NAME, FATHER (each quoted) and its SUMMA text.
struct RowValues {
  std::string names;  // 'FAMILY','NAME','FATHER'
  std::string summa;
};
inline void MakeList(const std::string& dir, const std::string& name, int rows,
                     const std::function<RowValues(int)>& values) {
  Database db(HostFileSystem());
  Query q(db);
  q.DatabaseName = dir;
  q.SQL.Add("create table '" + name +
            "' (LCHET NUMERIC(6,0),FAMILY CHAR(20),NAME CHAR(20),FATHER "
            "CHAR(20),OT_KOD CHAR(10),NCHETA CHAR(40),SUMMA NUMERIC(11,2))");
  q.ExecSQL();
  for (int i = 0; i < rows; ++i) {
    const RowValues row = values(i);
    q.SQL.Clear();
    q.SQL.Add("insert into '" + name +
              "' (LCHET,FAMILY,NAME,FATHER,OT_KOD,NCHETA,SUMMA) values (0," + row.names +
              ",'7493/0" + std::to_string(100 + i % 200) + "','408178100000" +
              std::to_string(10000000 + i) + "','" + row.summa + "')");
    q.ExecSQL();
  }
  db.CloseTables();
}

// run_driver on `list` in `dir`, its standard output on a pipe.
class Driver {
 public:
  Driver(const std::string& dir, const std::string& list)
      : child_({KVOTER_RUN_DRIVER, dir, list}, dir) {}

  // The next letter the run writes before `until`; false when the run ends
  // or the time passes.
  bool NextLetter(char& c, std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    return left > 0 && child_.ReadLetter(c, static_cast<int>(left));
  }
  // Killed: SIGKILL on POSIX, TerminateProcess on Windows, neither of which
  // lets the run clean up; Reap then collects it.
  void Kill() { child_.Kill(); }
  int Reap() { return child_.Wait(); }

 private:
  ChildProcess child_;
};

}  // namespace run_driver_test
