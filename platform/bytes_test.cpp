#include "platform/bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(BytesTest, PathsJoinWithOneSeparatorOfEitherKind) {
  const struct {
    const char* directory;
    const char* name;
    const char* path;
  } cases[] = {
      {"/data/pay", "7493.txt", "/data/pay/7493.txt"},
      {"/data/pay/", "7493.txt", "/data/pay/7493.txt"},
      {"C:\\data\\", "7493.txt", "C:\\data\\7493.txt"},
      {"", "7493.txt", "7493.txt"},
      {"/tmp/pen", "", "/tmp/pen/"},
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
