// The archiver the Windows tests find on their PATH (arj_shim_windows.cpp),
// started as the product starts the archiver: Debian's arj packs and unpacks
// for real, names in the operator's code page reach it whole, and its exit
// code comes back, so the archive tests judge the product and not the
// stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "platform/windows_names.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

class ArjStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(tmp_.Path());
  }
  void TearDown() override { fs::current_path(saved_); }

  ProcessResult Arj(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "arj");
    return HostProcessRunner().Run(arguments, kWaitMs);
  }

  TempDir tmp_{"kvoter_shim_"};
  fs::path saved_;
};

TEST_F(ArjStandIn, PacksAndUnpacksWithTheRealArchiverAndEndsWithItsExitCode) {
  const std::string archive = Cp1251("СПИСОК ПЕНСИЙ.ARJ");  // a blank and Cyrillic
  WriteBytes(tmp_.Path() / "A.DBF", "first list");
  const ProcessResult packed = Arj({"a", "-i", "-y", "-e", archive, "A.DBF"});
  ASSERT_TRUE(packed.started);
  EXPECT_EQ(packed.exitCode, 0);
  EXPECT_TRUE(fs::exists(tmp_.Path() / WideName(archive)));

  const ProcessResult unpacked = Arj({"e", "-+", "-i", "-y", archive, "out\\"});
  EXPECT_EQ(unpacked.exitCode, 0);
  EXPECT_EQ(ReadBytes(tmp_.Path() / "out" / "A.DBF"), "first list");

  EXPECT_EQ(Arj({"e", "-+", "-i", "-y", "MISSING.ARJ", "out\\"}).exitCode, 6);
  WriteBytes(tmp_.Path() / "EMPTY.ARJ", "");
  EXPECT_EQ(Arj({"e", "-+", "-i", "-y", "EMPTY.ARJ", "out\\"}).exitCode, 9);
}

}  // namespace
