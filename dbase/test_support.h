// Helpers of the engine's tests: a temporary directory per test, fixture
// copies, UTF-8 <-> 1251 for expected Cyrillic values written in the UTF-8
// sources, running statements, reading a whole table and running a helper
// program. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/query.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/temp_dir.h"

// The independent readers (python3-dbf, dbfread, ogrinfo) are Linux
// programs: a Windows program under wine cannot start one and wait for it.
#ifdef _WIN32
#define KVOTER_SKIP_ON_WINDOWS_LINUX_PROGRAM() \
  GTEST_SKIP() << "runs a Linux program, which a Windows program cannot wait for"
#else
#define KVOTER_SKIP_ON_WINDOWS_LINUX_PROGRAM()
#endif

namespace dbtest {

namespace fs = std::filesystem;

// Expected Cyrillic values are written in UTF-8 in the sources.
inline std::string ToUtf8(std::string_view cp1251) { return Cp1251ToUtf8(cp1251); }
inline std::string To1251(std::string_view utf8) { return Utf8ToCp1251(utf8); }

inline fs::path SourceDir() {
  const char* dir = std::getenv("KVOTER_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(".");
}

inline fs::path Fixture(const std::string& name) {
  return SourceDir() / "dbase" / "testdata" / name;
}

// A fresh directory per test, removed afterwards, and a database of its own
// over the host's file system, its tables closed before the directory goes.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() /
           ("kvoter_dbase_" + std::to_string(std::random_device()()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    db_.CloseTables();
    fs::remove_all(dir_);
  }

  std::string Dir() const { return dir_.string(); }
  fs::path PathOf(const std::string& name) const { return dir_ / name; }
  void CopyFixture(const std::string& name, const std::string& as = "") {
    fs::copy_file(Fixture(name), dir_ / (as.empty() ? name : as),
                  fs::copy_options::overwrite_existing);
  }

  // Runs one statement written in UTF-8 (converted to 1251 as the system writes it).
  void Exec(const std::string& utf8) { Exec(db_, utf8); }
  void Exec(Database& db, const std::string& utf8) {
    Query q(db);
    q.DatabaseName = Dir();
    q.SQL.Clear();
    q.SQL.Add(To1251(utf8));
    q.ExecSQL();
  }

  // Every row of `select * from <table>`, AsString of each field in UTF-8.
  std::vector<std::vector<std::string>> Rows(const std::string& table) {
    Query q(db_);
    q.DatabaseName = Dir();
    q.SQL.Add("select * from '" + table + "'");
    q.Open();
    std::vector<std::vector<std::string>> rows;
    for (bool more = q.FindFirst(); more; more = q.FindNext()) {
      std::vector<std::string> row;
      for (int i = 0; i < q.FieldCount(); ++i) row.push_back(ToUtf8(q.Fields(i).AsString()));
      rows.push_back(row);
    }
    return rows;
  }

  fs::path dir_;
  Database db_{HostFileSystem()};
};

// Output of a shell command, or nullopt-like empty with ok=false.
struct CommandResult {
  bool ok = false;
  std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  r.ok = pclose(p) == 0;
  return r;
}

}  // namespace dbtest
