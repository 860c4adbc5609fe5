#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each argument as the child's C library will split the line again.
TEST(QuoteWindowsArguments, KeepsEveryArgumentWhole) {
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

TEST(HostProcessRunner, ReportsExitCodeAndMissingProgram) {
  HostProcessRunner runner;
  const ProcessResult ok = runner.Run({"true"}, 5000);
  EXPECT_TRUE(ok.started);
  EXPECT_EQ(ok.exitCode, 0);
  const ProcessResult fail = runner.Run({"false"}, 5000);
  EXPECT_TRUE(fail.started);
  EXPECT_EQ(fail.exitCode, 1);
  const ProcessResult missing = runner.Run({"no-such-program-kvoter"}, 5000);
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(runner.Run({}, 5000).started);
}

TEST(HostProcessRunner, PassesEachArgumentWholeWithoutAShell) {
  const TempDir tmp("kvoter_proc_");
  const fs::path& dir = tmp.Path();
  const fs::path out = dir / "out";
  HostProcessRunner runner;
  const std::string tricky = "a b; touch " + (dir / "injected").string() + " 'q\" $(x)";
  runner.Run({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out.string()}, 5000);
  EXPECT_EQ(ReadBytes(out), tricky);
  EXPECT_FALSE(fs::exists(dir / "injected"));
}

TEST(HostProcessRunner, GivesTheChildNoInputAndBoundsTheWait) {
  HostProcessRunner runner;
  // cat ends at once on the null device instead of waiting for a question's answer.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(runner.Run({"cat"}, 5000).exitCode, 0);
  const ProcessResult slow = runner.Run({"sleep", "30"}, 200);
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(slow.timedOut);
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

}  // namespace
