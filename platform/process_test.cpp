/*
 * Tests the host's process runner: Windows command-line quoting, exit codes, finding a program by
 * bare name, arguments passed whole without a shell, no input and a bounded wait, and ending the
 * child's descendants on time-out. The child is a test program that acts by its first argument.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each argument as the child's C library will split the line again.
TEST(QuoteWindowsArguments, KeepsEveryArgumentWhole) {
  // An argument without blanks, quotes or &|<>^ goes unquoted, so its trailing backslash stays
  // single; a quoted one doubles it before the closing quote, and in "a\"b c" the one backslash
  // before a quote becomes 2*1+1 = 3.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"arj", "e", "-y", "LIST.ARJ"}, "arj e -y LIST.ARJ"},
      {{"arj", "PAY ME.ARJ"}, "arj \"PAY ME.ARJ\""},
      {{"arj", "a&b|c<d>e^f.arj"}, "arj \"a&b|c<d>e^f.arj\""},
      {{"arj", ""}, "arj \"\""},
      {{"arj", "say \"hi\""}, "arj \"say \\\"hi\\\"\""},
      {{"arj", "c:\\tmp\\pen\\"}, "arj c:\\tmp\\pen\\"},
      {{"arj", "c:\\my dir\\"}, "arj \"c:\\my dir\\\\\""},
      {{"arj", "a\\\"b c"}, "arj \"a\\\\\\\"b c\""},
  };
  for (const auto& [argv, line] : cases) EXPECT_EQ(QuoteWindowsArguments(argv), line) << line;
}

// The child is a program of the tests (process_test_child.cpp), the same on
// every host.
const std::string kChild = KVOTER_PROCESS_TEST_CHILD;

// On POSIX a program that cannot be run shows as errno written to the status pipe instead of the
// pipe closing empty; on Windows as the search finding nothing.
TEST(HostProcessRunner, ReportsExitCodeAndMissingProgram) {
  HostProcessRunner runner;
  for (const int code : {0, 1, 7}) {
    const ProcessResult r = runner.Run({kChild, "exit", std::to_string(code)}, 10000);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, code);
  }
  const ProcessResult missing = runner.Run({"no-such-program-kvoter"}, 5000);
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(runner.Run({}, 5000).started);
}

TEST(HostProcessRunner, FindsABareProgramNameAlongPath) {
  const std::string saved = std::getenv("PATH");
  const fs::path child(kChild);
#ifdef _WIN32
  SetEnvironment("PATH", child.parent_path().string() + ";" + saved);
#else
  SetEnvironment("PATH", child.parent_path().string() + ":" + saved);
#endif
  // The stem has no folder and, on Windows, no extension, so the runner must look along PATH and
  // add ".exe".
  const ProcessResult r = HostProcessRunner().Run({child.stem().string(), "exit", "3"}, 10000);
  SetEnvironment("PATH", saved);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 3);
}

#ifdef _WIN32
// A bare name is looked for beside the running program first (this test
// program's folder holds the child), then along PATH, and never in the
// current folder, which holds the operator's files.
TEST(HostProcessRunner, LooksBesideItselfThenAlongPathButNeverInTheCurrentFolder) {
  // The unrunnable file in "on path" bears the child's own name, so the run beside still starting
  // shows the own folder is searched before PATH.
  const TempDir tmp("kvoter_proc_");
  const fs::path child(kChild);
  const fs::path onPath = tmp.Path() / "on path";
  const fs::path here = tmp.Path() / "here";
  fs::create_directories(onPath);
  fs::create_directories(here);
  WriteBytes(onPath / child.filename(), "not a program: taking it fails to start");
  fs::copy_file(child, onPath / "kvoter_path_probe.exe");
  fs::copy_file(child, here / "kvoter_here_probe.exe");
  const std::string savedPath = std::getenv("PATH");
  const fs::path savedFolder = fs::current_path();
  SetEnvironment("PATH", onPath.string() + ";" + savedPath);
  fs::current_path(here);
  HostProcessRunner runner;
  const ProcessResult beside = runner.Run({child.stem().string(), "exit", "3"}, 10000);
  const ProcessResult alongPath = runner.Run({"kvoter_path_probe", "exit", "4"}, 10000);
  const ProcessResult inCurrent = runner.Run({"kvoter_here_probe", "exit", "5"}, 10000);
  fs::current_path(savedFolder);
  SetEnvironment("PATH", savedPath);
  EXPECT_TRUE(beside.started);
  EXPECT_EQ(beside.exitCode, 3);
  EXPECT_TRUE(alongPath.started);
  EXPECT_EQ(alongPath.exitCode, 4);
  EXPECT_FALSE(inCurrent.started);
}
#endif

TEST(HostProcessRunner, PassesEachArgumentWholeWithoutAShell) {
  const TempDir tmp("kvoter_proc_");
  const fs::path& dir = tmp.Path();
  const fs::path out = dir / "out";
  HostProcessRunner runner;
  // A shell would split the first, run its touch and expand $(x); the Windows interpreter would
  // act on & | < > ^. Each comes back as its length and bytes, the empty one as "0:".
  const std::vector<std::string> tricky = {
      "a b; touch " + (dir / "injected").string() + " 'q\" $(x)",
      "PAY ME & you | them < in > out ^ caret.ARJ",
      "",
      "ends in a backslash\\",
      "\\\"quoted\\\" and \\\\ \"",
      "c:\\tmp\\pen\\",
  };
  std::vector<std::string> argv = {kChild, "args", out.string()};
  std::string expected;
  for (const std::string& a : tricky) {
    argv.push_back(a);
    expected += std::to_string(a.size()) + ":" + a;
  }
  EXPECT_EQ(runner.Run(argv, 10000).exitCode, 0);
  EXPECT_EQ(ReadBytes(out), expected);
  EXPECT_FALSE(fs::exists(dir / "injected"));
}

TEST(HostProcessRunner, GivesTheChildNoInputAndBoundsTheWait) {
  HostProcessRunner runner;
  // The child ends at once on the null device instead of waiting for an answer.
  const auto t0 = std::chrono::steady_clock::now();
  // Were stdin to block, this run would time out with exit code -1; the 15 s ceiling, well below
  // the 30 s sleep, shows the slow child was cut at its 300 ms bound.
  EXPECT_EQ(runner.Run({kChild, "stdin"}, 10000).exitCode, 0);
  const ProcessResult slow = runner.Run({kChild, "sleep", "30000"}, 300);
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(slow.timedOut);
  EXPECT_LT(elapsed, std::chrono::seconds(15));
}

// On time-out the child is ended together with what it started: the
// grandchild never gets to write its file.
TEST(HostProcessRunner, ATimeOutEndsTheChildAndWhatItStarted) {
  const TempDir tmp("kvoter_proc_");
  const fs::path late = tmp.Path() / "late";
  // The child is cut at 500 ms, before its grandchild's 1500 ms sleep ends; waiting 2500 ms leaves
  // time for a surviving grandchild to write "late".
  const ProcessResult r = HostProcessRunner().Run({kChild, "tree", late.string(), "1500"}, 500);
  EXPECT_TRUE(r.timedOut);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(fs::exists(late));
}

}  // namespace
