/*
 * Checks Sha256 against the standard's examples, fed whole and in pieces, through both compression
 * routines. It also checks that Finish stays final until Reset. Finally it compares both routines
 * with sha256sum: on the project's committed files through a stored list of sums, and on generated
 * files run through the system's own sha256sum.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/temp_dir.h"
#include "platform/test_host.h"

namespace {

namespace fs = std::filesystem;

// The examples of FIPS 180-2 (appendix B) and the empty message, each fed
// whole and in uneven pieces, so that pieces straddle the 64-byte blocks.
TEST(Sha256Test, GivesTheStandardsExamples) {
  const struct {
    const char* name;
    std::string message;
    const char* hex;
  } cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sha256Hex(Sha256Of(c.message)), c.hex) << c.name;
    // Each piece size is run with and without the instructions; where the processor lacks them,
    // both runs take the portable path.
    for (const bool instructions : {false, true}) {
      // Pieces of 63 and 65 bytes land across block boundaries at shifting offsets, exercising the
      // top-up of pending_ in Update.
      for (const size_t piece : {size_t{1}, size_t{7}, size_t{63}, size_t{65}, size_t{4096}}) {
        Sha256 sha(instructions);
        for (size_t at = 0; at < c.message.size(); at += piece)
          sha.Update(std::string_view(c.message).substr(at, piece));
        EXPECT_EQ(Sha256Hex(sha.Finish()), c.hex)
            << c.name << " in pieces of " << piece << (instructions ? "" : ", portable");
      }
    }
  }
}

TEST(Sha256Test, FinishIsFinalUntilReset) {
  Sha256 sha;
  sha.Update("abc");
  const Sha256Digest first = sha.Finish();
  // Ignored, because the object is already finished.
  sha.Update("more");
  EXPECT_EQ(sha.Finish(), first);
  sha.Reset();
  sha.Update("abc");
  EXPECT_EQ(sha.Finish(), first);
}

// Forces the portable routine whatever the processor supports.
Sha256Digest Portable(std::string_view bytes) {
  Sha256 sha(false);
  sha.Update(bytes);
  return sha.Finish();
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "<64 hex digits>  <name>" lines, as sha256sum writes them.
std::vector<std::pair<std::string, std::string>> SumLines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> sums;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 66) sums.emplace_back(line.substr(0, 64), line.substr(66));
  return sums;
}

// The project's committed registers, control files, tables and archive
// against the digests sha256sum gave for them (testdata/make_sha256sums).
TEST(Sha256Test, AgreesWithSha256sumOnTheProjectsFiles) {
  const char* source = std::getenv("KVOTER_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "KVOTER_SOURCE_DIR names the project's folder";
  const fs::path root = source;
  const auto sums = SumLines(FileBytes(root / "platform" / "testdata" / "sha256sums"));
  // Requires a minimum count, so an emptied or unreadable sums file fails instead of checking
  // nothing.
  ASSERT_GE(sums.size(), 5u);
  for (const auto& [hex, name] : sums) {
    ASSERT_TRUE(fs::exists(root / name)) << name;
    const std::string bytes = FileBytes(root / name);
    EXPECT_EQ(Sha256Hex(Sha256Of(bytes)), hex)
        << name << " (after changing it, run platform/testdata/make_sha256sums)";
    EXPECT_EQ(Sha256Hex(Portable(bytes)), hex) << name << ", portable";
  }
}

// Files of every length around the padding's boundaries, and one of several
// blocks of megabytes, against the system's own sha256sum run on them.
TEST(Sha256Test, AgreesWithSha256sumOnFilesOfEveryLengthAroundTheBlocks) {
#ifdef _WIN32
  GTEST_SKIP() << "sha256sum is a Linux program; the committed sums are checked here";
#else
  if (!fs::exists("/usr/bin/sha256sum")) GTEST_SKIP() << "no /usr/bin/sha256sum";
  TempDir dir;
  std::vector<std::string> argv = {"/usr/bin/sha256sum"};
  std::vector<std::string> contents;
  std::vector<size_t> sizes;
  // Covers every padding case of one and two blocks, for example 55 bytes, where the padding fits,
  // and 56, where it spills into another block.
  for (size_t n = 0; n <= 130; ++n) sizes.push_back(n);
  // 3 * 1024 * 1024 is a multiple of 64, so this file ends with 55 bytes pending: the longest
  // remainder whose padding still fits in its block.
  sizes.push_back(3 * 1024 * 1024 + 55);
  for (const size_t n : sizes) {
    const std::string name = "f" + std::to_string(n);
    contents.push_back(AwkwardBytes(n).substr(0, n));
    dir.Write(name, contents.back());
    argv.push_back(name);
  }
  ChildProcess child(argv, dir.Path().string());
  std::string output;
  // Gathers the child's output one letter at a time until ReadLetter returns false.
  for (char c = 0; child.ReadLetter(c, 20000);) output += c;
  ASSERT_EQ(child.Wait(), 0);
  const auto sums = SumLines(output);
  ASSERT_EQ(sums.size(), sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    // Lines are paired with files by position, so the name is checked too.
    EXPECT_EQ(sums[i].second, "f" + std::to_string(sizes[i]));
    EXPECT_EQ(Sha256Hex(Sha256Of(contents[i])), sums[i].first) << sizes[i] << " bytes";
    EXPECT_EQ(Sha256Hex(Portable(contents[i])), sums[i].first) << sizes[i] << " bytes, portable";
  }
#endif
}

}  // namespace
