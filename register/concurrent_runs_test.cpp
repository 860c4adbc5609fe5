// Two processing runs at once, each a real process (run_driver): on one
// folder with a list each (two operators on a shared folder, or a double
// start), and from two folders on one list file (a hard link). Every round
// ends with the complete, correct files of each run that went through, and
// the other refused before it touched anything: its list, the dump, the
// register and the control file are as it found them. A folder or a list
// held by this test process is refused the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "dbase/query.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/temp_dir.h"
#include "platform/test_host.h"
#include "register/test_run_driver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifdef _WIN32
constexpr int kFolderRounds = 10;  // a process starts slowly under wine
constexpr int kListRounds = 6;
#else
constexpr int kFolderRounds = 50;
constexpr int kListRounds = 30;
#endif
#ifdef _WIN32
constexpr int kRows = 20000;  // runs long enough to meet despite the slow start
#else
constexpr int kRows = 3000;
#endif
using run_driver_test::kOutputs;
using Files = std::map<std::string, std::string>;

// A payment list of `rows` rows, written through the engine's statements;
// `family` tells one list's rows from another's.
void MakeList(const fs::path& dir, const std::string& name, const std::string& family) {
  const std::string names = "'" + Cp1251(family) + "','" + Cp1251("Мария") + "',''";
  run_driver_test::MakeList(dir.string(), name, kRows, [&](int i) {
    return run_driver_test::RowValues{names, std::to_string(i % 5000 + family.size()) + ".25"};
  });
}

Files Outputs(const fs::path& dir) {
  Files files;
  for (const char* name : kOutputs)
    if (fs::exists(dir / name)) files[name] = ReadBytes(dir / name);
  return files;
}

// The driver on one list; its letters and message read with a bound.
struct Outcome {
  int exitCode = -1;
  std::string output;
  bool Refused(const std::string& message) const {
    return exitCode == 1 && output == "F" + message + "\n";
  }
  bool Completed() const { return exitCode == 0 && output == "DE"; }
};

class Driver {
 public:
  Driver(const fs::path& dir, const std::string& list) : child_(dir.string(), list) {}
  Outcome Finish() {
    Outcome outcome;
    const auto until = Clock::now() + std::chrono::minutes(5);
    for (char c = 0; child_.NextLetter(c, until);)
      if (c != '\r') outcome.output += c;  // Windows ends a line of text with CR LF
    if (Clock::now() >= until) child_.Kill();
    outcome.exitCode = child_.Reap();
    return outcome;
  }

 private:
  run_driver_test::Driver child_;
};

class ConcurrentRunsTest : public ::testing::Test {
 protected:
  // Lists A and B, and the files a run alone makes of each.
  static void SetUpTestSuite() {
    lists_ = new TempDir;
    MakeList(lists_->Path(), "A.DBF", "Иванова");
    MakeList(lists_->Path(), "B.DBF", "Петрова-Водкина");
    for (const char* list : {"A.DBF", "B.DBF"}) {
      TempDir alone;
      fs::copy_file(lists_->Path() / list, alone.Path() / list);
      const Outcome outcome = Driver(alone.Path(), list).Finish();
      ASSERT_TRUE(outcome.Completed()) << outcome.output;
      alone_[list] = Outputs(alone.Path());
      ASSERT_EQ(alone_[list].size(), 3u);
    }
    ASSERT_NE(alone_["A.DBF"]["74931.txt"], alone_["B.DBF"]["74931.txt"]);
  }
  static void TearDownTestSuite() {
    delete lists_;
    lists_ = nullptr;
  }
  static std::string List(const std::string& name) { return ReadBytes(lists_->Path() / name); }

  static TempDir* lists_;
  static std::map<std::string, Files> alone_;
};

TempDir* ConcurrentRunsTest::lists_ = nullptr;
std::map<std::string, Files> ConcurrentRunsTest::alone_;

TEST_F(ConcurrentRunsTest, TwoRunsOnOneFolderNeverMixTheirLists) {
  std::map<std::string, int> seen;
  for (int round = 0; round < kFolderRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    for (const char* list : {"A.DBF", "B.DBF"})
      fs::copy_file(lists_->Path() / list, dir.Path() / list);
    Driver a(dir.Path(), "A.DBF");
    Driver b(dir.Path(), "B.DBF");
    const std::map<std::string, Outcome> outcomes = {{"A.DBF", a.Finish()}, {"B.DBF", b.Finish()}};

    const std::string busy = FolderBusyMessage(dir.Path().string());
    const Files outputs = Outputs(dir.Path());
    int refused = 0;
    for (const auto& [list, outcome] : outcomes) {
      const std::string other = list == "A.DBF" ? "B.DBF" : "A.DBF";
      if (outcome.Refused(busy)) {
        ++refused;
        EXPECT_EQ(ReadBytes(dir.Path() / list), List(list)) << list << " refused, yet changed";
        EXPECT_TRUE(outputs == alone_[other])
            << list << " refused: the files are not " << other << "'s alone";
      } else {
        EXPECT_TRUE(outcome.Completed())
            << list << ": " << outcome.exitCode << " " << outcome.output;
      }
    }
    ASSERT_LT(refused, 2);
    // Both went through: one after the other, so the files are the later one's.
    if (refused == 0) {
      EXPECT_TRUE(outputs == alone_["A.DBF"] || outputs == alone_["B.DBF"])
          << "the files mix the two runs";
    }
    EXPECT_FALSE(fs::exists(dir.Path() / kFolderLockFile));
    ++seen[refused ? "one refused" : "one after the other"];
  }
  for (const auto& [what, times] : seen) std::cout << "  " << what << ": " << times << "\n";
}

TEST_F(ConcurrentRunsTest, TwoRunsOnOneListFromTwoFoldersNeverShareIt) {
  std::map<std::string, int> seen;
  for (int round = 0; round < kListRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    const fs::path x = dir.Path() / "x", y = dir.Path() / "y";
    fs::create_directories(x);
    fs::create_directories(y);
    fs::copy_file(lists_->Path() / "A.DBF", x / "LIST.DBF");
    fs::create_hard_link(x / "LIST.DBF", y / "LIST.DBF");
    Driver first(x, "LIST.DBF");
    Driver second(y, "LIST.DBF");
    const std::map<fs::path, Outcome> outcomes = {{x, first.Finish()}, {y, second.Finish()}};

    int refused = 0;
    for (const auto& [folder, outcome] : outcomes) {
      const std::string inUse = "Cannot open table " + (folder / "LIST.DBF").string() +
                                ": it is in use by another program.";
      if (outcome.Refused(inUse)) {
        ++refused;
        EXPECT_TRUE(Outputs(folder).empty()) << folder << " refused, yet wrote";
        EXPECT_FALSE(fs::exists(folder / "mrg7493.dbf")) << folder;
      } else {
        EXPECT_TRUE(outcome.Completed()) << folder << ": " << outcome.output;
        EXPECT_TRUE(Outputs(folder) == alone_["A.DBF"]) << folder;
      }
      EXPECT_FALSE(fs::exists(folder / kFolderLockFile));
    }
    ASSERT_LT(refused, 2);
    ++seen[refused ? "one refused" : "one after the other"];
  }
  for (const auto& [what, times] : seen) std::cout << "  " << what << ": " << times << "\n";
}

// Held by this process for the whole of the other's run: refused every time.
TEST_F(ConcurrentRunsTest, AFolderOrAListHeldElsewhereIsRefusedBeforeAnythingIsTouched) {
  TempDir dir;
  fs::copy_file(lists_->Path() / "A.DBF", dir.Path() / "A.DBF");
  const Files earlier = alone_["B.DBF"];
  for (const auto& [name, bytes] : earlier) WriteBytes(dir.Path() / name, bytes);
  {
    const auto lock = HostFolderLocks().Lock(dir.Path().string());
    const Outcome outcome = Driver(dir.Path(), "A.DBF").Finish();
    EXPECT_TRUE(outcome.Refused(FolderBusyMessage(dir.Path().string()))) << outcome.output;
  }
  {
    const HeldFile held((dir.Path() / "A.DBF").string());
    const Outcome outcome = Driver(dir.Path(), "A.DBF").Finish();
    EXPECT_TRUE(outcome.Refused("Cannot open table " + (dir.Path() / "A.DBF").string() +
                                ": it is in use by another program."))
        << outcome.output;
  }
  EXPECT_EQ(ReadBytes(dir.Path() / "A.DBF"), List("A.DBF"));
  EXPECT_TRUE(Outputs(dir.Path()) == earlier);
  EXPECT_FALSE(fs::exists(dir.Path() / "mrg7493.dbf"));

  // Let go, the folder and the list are the next run's.
  EXPECT_TRUE(Driver(dir.Path(), "A.DBF").Finish().Completed());
  EXPECT_TRUE(Outputs(dir.Path()) == alone_["A.DBF"]);
}

#ifndef _WIN32
// Two operators on a shared folder (mode 0777, lists writable by both): the
// second one (the user nobody) is refused while the first (this test's
// user) holds the folder, and after the first one's run is killed, leaving
// its lock file, the second one's run takes the folder and goes through.
// Needs root, to run as another user.
TEST_F(ConcurrentRunsTest, AnotherOperatorOnASharedFolderIsRefusedThenTakesTheFolderOver) {
  const std::vector<std::string> asNobody = {"/usr/sbin/runuser", "-u", "nobody", "--"};
  auto runAsNobody = [&](const fs::path& dir, std::vector<std::string> argv) {
    argv.insert(argv.begin(), asNobody.begin(), asNobody.end());
    ChildProcess child(argv, dir.string());
    Outcome outcome;
    char c = 0;
    while (child.ReadLetter(c, 300000)) outcome.output += c;
    outcome.exitCode = child.Wait();
    return outcome;
  };
  TempDir dir;
  if (!fs::exists(asNobody[0]) ||
      runAsNobody(dir.Path(), {"/usr/bin/test", "-x", KVOTER_RUN_DRIVER}).exitCode != 0)
    GTEST_SKIP() << "needs root, runuser and a run_driver the user nobody may start";
  const CreationMaskSet usual(022);
  fs::permissions(dir.Path(), fs::perms::all);
  fs::copy_file(lists_->Path() / "A.DBF", dir.Path() / "A.DBF");
  fs::permissions(dir.Path() / "A.DBF", fs::perms::all & ~fs::perms::owner_exec &
                                            ~fs::perms::group_exec & ~fs::perms::others_exec);
  {
    const auto first = HostFolderLocks().Lock(dir.Path().string());
    const Outcome second =
        runAsNobody(dir.Path(), {KVOTER_RUN_DRIVER, dir.Path().string(), "A.DBF"});
    EXPECT_TRUE(second.Refused(FolderBusyMessage(dir.Path().string()))) << second.output;
  }
  EXPECT_EQ(ReadBytes(dir.Path() / "A.DBF"), List("A.DBF"));
  {
    ChildProcess first({KVOTER_RUN_DRIVER, dir.Path().string(), "A.DBF"}, dir.Path().string());
    char c = 0;
    ASSERT_TRUE(first.ReadLetter(c, 300000) && c == 'D');
    first.Kill();
    first.Wait();
  }
  ASSERT_TRUE(fs::exists(dir.Path() / kFolderLockFile)) << "the killed run left no lock file";
  const Outcome second = runAsNobody(dir.Path(), {KVOTER_RUN_DRIVER, dir.Path().string(), "A.DBF"});
  EXPECT_TRUE(second.Completed()) << second.output;
  EXPECT_TRUE(Outputs(dir.Path()) == alone_["A.DBF"]);
  EXPECT_FALSE(fs::exists(dir.Path() / kFolderLockFile));
}
#endif

}  // namespace
