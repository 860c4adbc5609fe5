#include "platform/bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(BytesTest, PathsJoinWithOneSeparatorOfEitherKind) {
#ifdef _WIN32
  const std::string added = "\\";  // the host's separator, where one is added
#else
  const std::string added = "/";
#endif
  const struct {
    std::string directory;
    std::string name;
    std::string path;
  } cases[] = {
      {"/data/pay", "7493.txt", "/data/pay" + added + "7493.txt"},
      {"/data/pay/", "7493.txt", "/data/pay/7493.txt"},
      {"C:\\data\\", "7493.txt", "C:\\data\\7493.txt"},
      {"C:\\data", "7493.txt", "C:\\data" + added + "7493.txt"},
      {"", "7493.txt", "7493.txt"},
      {"/tmp/pen", "", "/tmp/pen" + added},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JoinPath(c.directory, c.name), c.path) << c.directory << " + " << c.name;
}

TEST(BytesTest, CaseFoldsOnlyAsciiLettersAndBlanksIncludeZeroBytes) {
  EXPECT_TRUE(SameIgnoringAsciiCase("Summa_1", "SUMMA_1"));
  EXPECT_FALSE(SameIgnoringAsciiCase("\xC0", "\xE0"));  // Cyrillic А and а stay apart
  EXPECT_FALSE(SameIgnoringAsciiCase("SUMMA", "SUMM"));
  EXPECT_EQ(AsciiUpper("lchet\xE0"), "LCHET\xE0");
  using std::string_literals::operator""s;
  EXPECT_EQ(TrimBlanks(" \0 12.50\0 "s), "12.50");
  EXPECT_EQ(TrimTrailingBlanks("  AB \0"s), "  AB");
  EXPECT_EQ(TrimBlanks("   "), "");
}

}  // namespace
