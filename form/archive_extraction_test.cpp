#include "form/archive_extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/account.h"
#include "platform/bytes.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A check list held in memory: names and ticks, as the window keeps them.
class FakeWindow : public ExtractionWindow {
 public:
  std::vector<std::pair<std::string, bool>> items;
  std::string chosen;
  FileList list;
  int copies = 0;

  std::optional<std::string> FirstTickedName() override {
    for (const auto& [name, ticked] : items)
      if (ticked) return name;
    return std::nullopt;
  }
  std::string OpenDialogFileName() override { return chosen; }
  FileList& HiddenFileList() override { return list; }
  void CopyFileListToCheckList() override {
    ++copies;
    items.clear();
    for (const auto& n : list.Items()) items.emplace_back(n, false);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& i : items) n.push_back(i.first);
    return n;
  }
};

// Records what would have been started, for the cases that need no archiver.
class RecordingRunner : public ProcessRunner {
 public:
  std::vector<std::vector<std::string>> calls;
  std::function<void()> onRun = [] {};
  ProcessResult Run(const std::vector<std::string>& argv, int) override {
    calls.push_back(argv);
    onRun();
    return result;
  }
  bool CanStart(const std::string& program) override { return present && program == "arj"; }
  ProcessResult result{true, false, 0};
  bool present = true;
};

class ExtractArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.Path();
    fs::create_directories(root_ / "lists");
    work_ = {(root_ / "tmp").string(), (root_ / "tmp" / "pen").string()};
    saved_cwd_ = fs::current_path();
  }
  void TearDown() override { fs::current_path(saved_cwd_); }
  // An archive made by the archiver found along PATH (Debian's arj, on
  // Windows through the tests' arj.exe) from the given files of lists/.
  void MakeArchive(const std::string& archive, const std::vector<std::string>& members) {
    std::vector<std::string> argv = {"arj", "a", "-i", "-y", "-e", archive};
    argv.insert(argv.end(), members.begin(), members.end());
    fs::current_path(root_ / "lists");
    const ProcessResult made = HostProcessRunner().Run(argv, 60000);
    fs::current_path(saved_cwd_);
    ASSERT_TRUE(made.started && made.exitCode == 0) << archive;
    for (const auto& m : members) fs::remove(root_ / "lists" / m);
  }
  TempDir tmp_{"kvoter_arj_"};
  fs::path root_;
  WorkFolder work_;
  fs::path saved_cwd_;
};

TEST_F(ExtractArchiveTest, UnpacksTheFirstTickedArchiveWithTheRealArchiver) {
  WriteBytes(root_ / "lists" / "A.DBF", "first list");
  WriteBytes(root_ / "lists" / "B.DBF", "second list");
  MakeArchive("PAY ME;$(x).ARJ", {"A.DBF", "B.DBF"});  // blanks and shell characters
  WriteBytes(root_ / "lists" / "OTHER.ARJ", "not touched");
  FakeWindow w;
  w.chosen = (root_ / "lists" / "OTHER.ARJ").string();
  w.items = {{"OTHER.ARJ", false}, {"PAY ME;$(x).ARJ", true}};
  HostProcessRunner runner;
  ExtractArchive(w, work_, runner);
  EXPECT_EQ(w.Names(), (std::vector<std::string>{"A.DBF", "B.DBF"}));
  for (const auto& i : w.items) EXPECT_FALSE(i.second);
  EXPECT_EQ(fs::current_path(), fs::path(work_.folder));
  std::ifstream in(fs::path(work_.folder) / "B.DBF");
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "second list");
}

TEST_F(ExtractArchiveTest, EmptiesAnExistingWorkFolderEvenWithNothingTicked) {
  fs::create_directories(fs::path(work_.folder) / "sub");
  WriteBytes(fs::path(work_.folder) / "OLD.DBF", "x");
  WriteBytes(fs::path(work_.folder) / ".hidden", "x");
  FakeWindow w;
  w.items = {{"X.ARJ", false}};
  RecordingRunner runner;
  ExtractArchive(w, work_, runner);
  EXPECT_FALSE(fs::exists(fs::path(work_.folder) / "OLD.DBF"));
  EXPECT_TRUE(fs::exists(fs::path(work_.folder) / ".hidden"));  // not listed, not deleted
  EXPECT_TRUE(fs::exists(fs::path(work_.folder) / "sub"));
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_EQ(w.copies, 0);  // the check list keeps its items and ticks
  EXPECT_EQ(w.Names(), std::vector<std::string>{"X.ARJ"});
}

// A processing run at work in the working folder (this window's lists came
// from there) holds its lock: the unpacking is refused before it deletes a
// file, and afterwards it takes the folder and leaves no lock file behind.
TEST_F(ExtractArchiveTest, RefusedWhileARunHoldsTheWorkingFolder) {
  fs::create_directories(work_.folder);
  WriteBytes(fs::path(work_.folder) / "OLD.DBF", "old");
  FakeWindow w;
  w.chosen = (root_ / "lists" / "X.ARJ").string();
  w.items = {{"X.ARJ", true}};
  RecordingRunner runner;
  {
    const auto run = HostFolderLocks().Lock(work_.folder);
    EXPECT_EQ(MessageOf([&] { ExtractArchive(w, work_, runner); }),
              "The folder " + work_.folder + " is being processed by another run.");
  }
  EXPECT_TRUE(fs::exists(fs::path(work_.folder) / "OLD.DBF"));
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_EQ(w.copies, 0);

  ExtractArchive(w, work_, runner);
  EXPECT_FALSE(fs::exists(fs::path(work_.folder) / "OLD.DBF"));
  EXPECT_EQ(runner.calls.size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path(work_.folder) / kFolderLockFile));
}

TEST_F(ExtractArchiveTest, StartsTheArchiverWithOneArgumentPerPiece) {
  WriteBytes(root_ / "lists" / "-rf.arj", "not an archive");
  FakeWindow w;
  w.chosen = (root_ / "lists" / "-rf.arj").string();
  w.items = {{"-rf.arj", true}};
  RecordingRunner runner;
  ExtractArchive(w, work_, runner);
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0], (std::vector<std::string>{"arj", "e", "-+", "-i", "-y", "./-rf.arj",
                                                       JoinPath(work_.folder, "")}));
  EXPECT_TRUE(w.items.empty());  // the folder holds nothing the archiver could add
}

TEST_F(ExtractArchiveTest, RefusesUnsafeOrUncreatableWorkFolders) {
  FakeWindow w;
  RecordingRunner runner;
  // A file where the working folder should be.
  fs::create_directories(work_.parent);
  WriteBytes(work_.folder, "file");
  EXPECT_THROW(
      {
        try {
          ExtractArchive(w, work_, runner);
        } catch (const InOutError& e) {
          EXPECT_EQ(std::string(e.what()), "Cannot create " + work_.folder + " directory.");
          throw;
        }
      },
      InOutError);
  // A link planted where the working folder should be: never emptied through it.
  fs::remove(work_.folder);
  fs::create_directories(root_ / "victim");
  WriteBytes(root_ / "victim" / "PRECIOUS.DBF", "keep");
  std::error_code unsupported;  // wine makes no links or junctions
  fs::create_directory_symlink(root_ / "victim", work_.folder, unsupported);
  if (!unsupported) {
    EXPECT_THROW(ExtractArchive(w, work_, runner), InOutError);
    EXPECT_TRUE(fs::exists(root_ / "victim" / "PRECIOUS.DBF"));
  }
  // A parent that cannot be made.
  WorkFolder bad{(root_ / "missing" / "tmp").string(),
                 (root_ / "missing" / "tmp" / "pen").string()};
  try {
    ExtractArchive(w, bad, runner);
    ADD_FAILURE();
  } catch (const InOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create " + bad.parent + " directory.");
  }
  EXPECT_TRUE(runner.calls.empty());
}

// What the host reports for the two folders: the parent is the system's
// shared one (root's /tmp for every operator), taken whoever owns it; the
// working folder must be this account's own real folder. A link (on
// Windows any reparse point: a junction too, which wine cannot make) or
// another account's folder there is refused, not emptied.
TEST_F(ExtractArchiveTest, TakesASharedParentButOnlyAWorkFolderOfItsOwn) {
  class ReportedKinds : public FileSystemWrapper {
   public:
    ReportedKinds() : FileSystemWrapper(HostFileSystem()) {}
    std::map<std::pair<std::string, bool>, PathKind> kinds;  // (path, links followed)
    PathKind KindOf(const std::string& path, bool followLinks) override {
      const auto it = kinds.find({path, followLinks});
      return it != kinds.end() ? it->second : FileSystemWrapper::KindOf(path, followLinks);
    }
  };
  struct Case {
    const char* what;
    bool parent;  // the report is for the parent, else for the working folder
    PathKind kind;
    bool refused;
  };
  const Case cases[] = {
      {"parent of another owner", true, PathKind::ForeignFolder, false},
      {"working folder of another owner", false, PathKind::ForeignFolder, true},
      {"working folder is a link", false, PathKind::Link, true},
  };
  for (const auto& c : cases) {
    fs::create_directories(work_.folder);
    WriteBytes(fs::path(work_.folder) / "PRECIOUS.DBF", "keep");
    ReportedKinds host;
    if (c.parent)
      host.kinds[{work_.parent, true}] = c.kind;
    else
      host.kinds[{work_.folder, false}] = c.kind;
    FakeWindow w;
    w.chosen = (root_ / "lists" / "PAY.ARJ").string();
    w.items = {{"PAY.ARJ", true}};
    RecordingRunner runner;
    const std::string message =
        MessageOf([&] { ExtractArchive(w, work_, runner, kArchiverTimeoutMs, host); });
    if (c.refused) {
      EXPECT_EQ(message, "Cannot create " + work_.folder + " directory.") << c.what;
      EXPECT_TRUE(fs::exists(fs::path(work_.folder) / "PRECIOUS.DBF")) << c.what;
      EXPECT_TRUE(runner.calls.empty()) << c.what;
    } else {
      EXPECT_EQ(message, "") << c.what;
      EXPECT_EQ(runner.calls.size(), 1u) << c.what;
    }
  }
}

// The folders are tested and listed under one spelling and created under
// another ("c:\tmp" and "C:\tmp" on Windows, one folder there).
TEST_F(ExtractArchiveTest, CreatesTheFoldersUnderTheirCreationSpelling) {
  class RecordingFolders : public FileSystemWrapper {
   public:
    RecordingFolders() : FileSystemWrapper(HostFileSystem()) {}
    std::vector<std::string> made;
    std::map<std::string, std::string> real;  // creation spelling -> folder
    int MakeFolder(const std::string& path, bool ownerOnly) override {
      made.push_back(path);
      return FileSystemWrapper::MakeFolder(real.at(path), ownerOnly);
    }
  };
  RecordingFolders host;
  WorkFolder work = work_;
  work.parentCreated = "PARENT";
  work.folderCreated = "FOLDER";
  host.real = {{"PARENT", work.parent}, {"FOLDER", work.folder}};
  FakeWindow w;
  RecordingRunner runner;
  ExtractArchive(w, work, runner, kArchiverTimeoutMs, host);
  EXPECT_EQ(host.made, (std::vector<std::string>{"PARENT", "FOLDER"}));
  EXPECT_TRUE(fs::is_directory(work.folder));
}

// Two copies of the program unpacking for the first time at once: the one
// whose folder was made a moment before by the other goes on with that
// folder (emptied as an existing one) instead of failing to create it.
TEST_F(ExtractArchiveTest, AWorkFolderMadeMeanwhileByAnotherCopyIsUsed) {
  class MadeByAnotherCopy : public FileSystemWrapper {
   public:
    explicit MadeByAnotherCopy(const std::string& folder)
        : FileSystemWrapper(HostFileSystem()), folder_(folder) {}
    int MakeFolder(const std::string& path, bool ownerOnly) override {
      if (path != folder_) return FileSystemWrapper::MakeFolder(path, ownerOnly);
      FileSystemWrapper::MakeFolder(path, true);
      WriteBytes(fs::path(path) / "OLD.DBF", "left by the other copy");
      return EEXIST;
    }

   private:
    std::string folder_;
  };
  MadeByAnotherCopy host(work_.folder);
  FakeWindow w;
  w.items = {{"X.ARJ", false}};
  RecordingRunner runner;
  ExtractArchive(w, work_, runner, kArchiverTimeoutMs, host);
  EXPECT_TRUE(fs::is_directory(work_.folder));
  EXPECT_FALSE(fs::exists(fs::path(work_.folder) / "OLD.DBF"));
}

TEST_F(ExtractArchiveTest, StopsAnArchiverThatNeverEnds) {
  // A stand-in archiver on PATH that hangs: the wait is bounded and the
  // folder is listed afterwards.
  fs::create_directories(root_ / "bin");
  const std::string saved = std::getenv("PATH");
#ifdef _WIN32
  fs::copy_file(KVOTER_PROCESS_TEST_CHILD, root_ / "bin" / "arj.exe");  // sleeps as "arj"
  SetEnvironment("PATH", (root_ / "bin").string() + ";" + saved);
#else
  WriteBytes(root_ / "bin" / "arj", "#!/bin/sh\nsleep 30\n");
  fs::permissions(root_ / "bin" / "arj", fs::perms::owner_all);
  SetEnvironment("PATH", (root_ / "bin").string() + ":" + saved);
#endif
  FakeWindow w;
  w.chosen = (root_ / "lists" / "X.ARJ").string();
  w.items = {{"X.ARJ", true}};
  HostProcessRunner runner;
  const auto start = std::chrono::steady_clock::now();
  const std::string message = MessageOf([&] { ExtractArchive(w, work_, runner, 300); });
  const auto waited = std::chrono::steady_clock::now() - start;
  SetEnvironment("PATH", saved);
  EXPECT_LT(waited, std::chrono::seconds(15));
  EXPECT_EQ(w.copies, 1);
  EXPECT_TRUE(w.items.empty());
  EXPECT_EQ(message, "arj could not unpack X.ARJ (stopped after 1 s).");
}

// How the archiver's end reaches the operator: the list always shows the
// working folder (with what was unpacked before a failure), then anything
// but a clean end is raised, naming the archive.
TEST_F(ExtractArchiveTest, TellsAnArchiverThatDidNotEndWellAfterListingTheFolder) {
  struct Case {
    ProcessResult result;
    std::string message;  // empty: nothing raised
  };
  const Case cases[] = {
      {{true, false, 0}, ""},
      {{true, false, 1}, "arj could not unpack PAY.ARJ (exit code 1)."},
      {{true, false, 3}, "arj could not unpack PAY.ARJ (exit code 3)."},
      {{true, true, -1}, "arj could not unpack PAY.ARJ (stopped after 120 s)."},
      {{true, false, -1}, "arj could not unpack PAY.ARJ (ended by a signal)."},
      {{false, false, -1}, "arj could not unpack PAY.ARJ (it could not be started)."},
  };
  for (const auto& c : cases) {
    fs::create_directories(work_.folder);
    WriteBytes(fs::path(work_.folder) / "OLD.DBF", "old");
    FakeWindow w;
    w.chosen = (root_ / "lists" / "PAY.ARJ").string();
    w.items = {{"OTHER.DBF", false}, {"PAY.ARJ", true}};
    RecordingRunner runner;
    runner.result = c.result;
    // What the archiver left before it ended: listed whatever the end.
    runner.onRun = [&] { WriteBytes(fs::path(work_.folder) / "A.DBF", "unpacked"); };
    const std::string message = MessageOf([&] { ExtractArchive(w, work_, runner); });
    EXPECT_EQ(message, c.message) << c.message;
    EXPECT_EQ(w.Names(), std::vector<std::string>{"A.DBF"}) << c.message;
    EXPECT_FALSE(fs::exists(fs::path(work_.folder) / "OLD.DBF")) << c.message;
  }
}

// Without an archiver nothing is touched: the working folder keeps its
// files and the check list its items and ticks.
TEST_F(ExtractArchiveTest, RefusesBeforeTouchingAnythingWhenNoArchiverIsFound) {
  fs::create_directories(work_.folder);
  WriteBytes(fs::path(work_.folder) / "OLD.DBF", "old");
  FakeWindow w;
  w.chosen = (root_ / "lists" / "PAY.ARJ").string();
  w.items = {{"PAY.ARJ", true}};
  RecordingRunner absent;
  absent.present = false;
  EXPECT_EQ(MessageOf([&] { ExtractArchive(w, work_, absent); }),
            "Cannot run the archiver arj: it was not found.");
  EXPECT_TRUE(absent.calls.empty());
#ifndef _WIN32
  // The host's own search: a PATH without the archiver.
  fs::create_directories(root_ / "empty");
  const std::string saved = std::getenv("PATH");
  SetEnvironment("PATH", (root_ / "empty").string());
  HostProcessRunner host;
  const std::string message = MessageOf([&] { ExtractArchive(w, work_, host); });
  SetEnvironment("PATH", saved);
  EXPECT_EQ(message, "Cannot run the archiver arj: it was not found.");
#endif
  EXPECT_TRUE(fs::exists(fs::path(work_.folder) / "OLD.DBF"));
  EXPECT_EQ(w.copies, 0);
  EXPECT_TRUE(w.items[0].second);
}

// A ticked file that is no archive: the real archiver's own exit code.
TEST_F(ExtractArchiveTest, NamesAFileTheRealArchiverCannotUnpack) {
  WriteBytes(root_ / "lists" / "NOTES.TXT", "not an archive\r\n");
  FakeWindow w;
  w.chosen = (root_ / "lists" / "NOTES.TXT").string();
  w.items = {{"NOTES.TXT", true}};
  HostProcessRunner runner;
  EXPECT_EQ(MessageOf([&] { ExtractArchive(w, work_, runner); }),
            "arj could not unpack NOTES.TXT (exit code 9).");
  EXPECT_EQ(w.copies, 1);
  EXPECT_TRUE(w.items.empty());
}

#ifndef _WIN32
// Each account unpacks into a folder of its own under the shared /tmp.
TEST(DefaultWorkFolder, IsTheAccountsOwnFolderUnderTmp) {
  const WorkFolder work = DefaultWorkFolder();
  EXPECT_EQ(work.parent, "/tmp");
  EXPECT_EQ(work.folder, "/tmp/pen-" + std::to_string(CurrentUserId()));
}
#endif

#ifdef _WIN32
// An archive whose name holds a character 1251 lacks (listed with "?") is
// refused before the working folder is touched.
TEST_F(ExtractArchiveTest, RefusesANameHoldingACharacter1251LacksBeforeTouchingTheFolder) {
  fs::create_directories(work_.folder);
  WriteBytes(fs::path(work_.folder) / "OLD.DBF", "old");
  FakeWindow w;
  w.chosen = (root_ / "lists" / "OTHER.ARJ").string();
  w.items = {{"PAY?.ARJ", true}};
  RecordingRunner runner;
  EXPECT_EQ(MessageOf([&] { ExtractArchive(w, work_, runner); }),
            "Cannot use the name PAY?.ARJ: it holds a character code page 1251 lacks (shown as ?)");
  EXPECT_TRUE(fs::exists(fs::path(work_.folder) / "OLD.DBF"));
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_EQ(w.copies, 0);
}
#endif

}  // namespace
