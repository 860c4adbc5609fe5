#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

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

// The word rules answer for each byte on its own: every byte value at every
// place of a word, beside bytes that differ from it only in their top bit
// or by one (a carry or borrow between bytes would show there).
TEST(BytesTest, EightByteRulesSeeEachByteWhereverItStands) {
  for (int value = 0; value < 256; ++value) {
    const char b = static_cast<char>(value);
    for (size_t place = 0; place < 8; ++place) {
      for (const char beside : {'A', '\x80', '\xFF', static_cast<char>(value ^ 0x80)}) {
        std::string text(8, beside);
        text[place] = b;
        const uint64_t w = EightBytes(text.data());
        for (const uint8_t n : {1, 0x0E, 0x20, 0x28, 0x80}) {
          const bool below = std::any_of(text.begin(), text.end(),
                                         [n](char c) { return static_cast<uint8_t>(c) < n; });
          ASSERT_EQ(AnyByteBelow(w, n), below) << value << " at " << place << " below " << int{n};
        }
        uint64_t expected = 0;
        for (size_t i = 0; i < 8; ++i)
          if (text[i] == b) expected |= uint64_t{0x80} << (8 * i);
        ASSERT_EQ(BytesEqual(w, b), expected) << value << " at " << place;
      }
    }
  }
}

// Trailing padding is dropped however it falls across the words, and
// bytes that are blanks or zeros but for their top bit (0xA0, 0x80:
// Cyrillic letters in 866) are kept.
TEST(BytesTest, TrailingPaddingOfAnyLengthIsDropped) {
  using std::string_literals::operator""s;
  const std::string values[] = {""s,
                                "7"s,
                                " A"s,
                                "\xA0"s,
                                "\x80"s,
                                "ABCDEFG\xA0"s,
                                "ABCDEFGH\x80"s,
                                "1 2\0 3"s,
                                std::string(17, 'x') + "\xA0"};
  for (const std::string& value : values) {
    for (size_t padding = 0; padding <= 20; ++padding) {
      for (const char pad : {' ', '\0'}) {
        std::string text = value + std::string(padding, pad);
        if (padding > 2) text[value.size() + 1] = pad == ' ' ? '\0' : ' ';  // mixed
        EXPECT_EQ(TrimTrailingBlanks(text), value) << value.size() << " + " << padding;
      }
    }
  }
}

}  // namespace
