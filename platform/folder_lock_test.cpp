#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/file_list.h"
#include "platform/file_system.h"
#include "platform/temp_dir.h"
#include "platform/test_host.h"

namespace {

namespace fs = std::filesystem;

class FolderLockTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::current_path(start_); }

  std::vector<std::string> Listed() {
    FileList list;
    list.SetDirectory(dir_.Path().string());
    fs::current_path(start_);
    return list.Items();
  }
  fs::path LockFile() const { return dir_.Path() / kFolderLockFile; }

  fs::path start_ = fs::current_path();
  TempDir dir_;
};

// A second lock on the folder, under any spelling of it, is refused at once;
// let go, the folder is free and its lock file gone.
TEST_F(FolderLockTest, ASecondLockIsRefusedAtOnceUntilTheFirstIsLetGo) {
  const std::string dir = dir_.Path().string();
  {
    const auto first = HostFolderLocks().Lock(dir);
    for (const std::string& spelling : {dir, dir + kPathSeparator}) {
      try {
        HostFolderLocks().Lock(spelling);
        ADD_FAILURE() << "locked twice as " << spelling;
      } catch (const FolderBusyError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The folder " + dir + " is being processed by another run.");
      }
    }
    EXPECT_TRUE(fs::exists(LockFile()));
  }
  EXPECT_FALSE(fs::exists(LockFile()));
  EXPECT_NO_THROW(HostFolderLocks().Lock(dir));
  EXPECT_FALSE(fs::exists(LockFile()));
}

// No file list shows the lock file, and no list can be named like it: a
// lock left by a killed run (an empty file, possibly visible) is taken,
// hidden and removed; a file of that name that holds bytes was never a lock
// file: it is refused, kept, and no lock is taken.
TEST_F(FolderLockTest, TheLockFileIsNeverListedAndNeverAnotherFile) {
  WriteBytes(dir_.Path() / "LIST.DBF", "list");
  struct Case {
    const char* what;
    std::optional<std::string> before;  // the lock file's bytes, if any
  };
  const Case cases[] = {{"no lock file", std::nullopt}, {"a lock left by a killed run", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) WriteBytes(LockFile(), *c.before);
    {
      const auto lock = HostFolderLocks().Lock(dir_.Path().string());
      EXPECT_EQ(Listed(), std::vector<std::string>{"LIST.DBF"});
    }
    EXPECT_FALSE(fs::exists(LockFile()));
  }

  WriteBytes(LockFile(), "someone's data");
  EXPECT_EQ(MessageOf([&] { HostFolderLocks().Lock(dir_.Path().string()); }),
            "Cannot use the lock file " + LockFile().string() +
                ": it holds data, so another program made it");
  EXPECT_EQ(ReadBytes(LockFile()), "someone's data");
}

#ifndef _WIN32
// Any operator of a shared folder can open the lock file for writing (an
// fcntl write lock needs it), whatever the umask of the one who made it.
TEST_F(FolderLockTest, TheLockFileMayBeLockedByEveryOperator) {
  const CreationMaskSet usual(022);
  const auto lock = HostFolderLocks().Lock(dir_.Path().string());
  EXPECT_EQ(fs::status(LockFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
}
#endif

// Many takers at once, each letting go at once: the one who opened the lock
// file just before its holder removed it, and then got the lock, must see
// that the folder's lock file is another and start again; otherwise two
// hold locks on two files. Never more than one holder at a time.
TEST_F(FolderLockTest, NeverTwoHoldersWhileTheLockFileComesAndGoes) {
  std::atomic<int> holders{0}, most{0}, taken{0};
  std::vector<std::thread> takers;
  for (int t = 0; t < 4; ++t) {
    takers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        try {
          const auto lock = HostFolderLocks().Lock(dir_.Path().string());
          const int now = ++holders;
          most = std::max(most.load(), now);
          ++taken;
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          --holders;
        } catch (const FolderBusyError&) {
        }
      }
    });
  }
  for (auto& t : takers) t.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_GT(taken.load(), 0);
  EXPECT_FALSE(fs::exists(LockFile()));
}

}  // namespace
