#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "platform/file_system.h"
#include "platform/temp_dir.h"

namespace {

// The journal is opened for appending where the account's data folder says;
// a named pipe put there must not hold the program until some reader opens
// it: the open fails at once and nothing is written.
TEST(PosixFileSystemTest, AppendingToANamedPipeFailsAtOnce) {
  TempDir dir;
  const std::string fifo = (dir.Path() / "journal.csv").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto opening = std::async(std::launch::async, [&] {
    FileHandle handle = kNoFile;
    const int error = HostFileSystem().OpenForAppend(fifo, handle);
    if (error == 0) HostFileSystem().Close(handle);
    return error;
  });
  if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Release the waiting open so that the test can end, then fail it.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    opening.wait();
    if (reader >= 0) close(reader);
    FAIL() << "opening a named pipe for appending waited for a reader";
  }
  EXPECT_NE(opening.get(), 0);
}

}  // namespace
