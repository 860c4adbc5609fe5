/*
 * Tests the code-page conversions against known bytes: the Cyrillic alphabet, the special
 * characters and the look-alike substitutes, built with Byte for one byte and Range for a run of
 * bytes. The alphabet strings place each letter in 1251 and in 866, so one table of cases checks
 * all six directions between UTF-8, 1251 and 866. Further tests walk all 256 bytes for round
 * trips, and feed malformed UTF-8 and UTF-16 to see where "?" appears and when lossy is set.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// Both ends are included: Range(0xC0, 0xC5) is the six 1251 letters А to Е.
std::string Range(int first, int last) {
  std::string s;
  for (int b = first; b <= last; ++b) s += static_cast<char>(b);
  return s;
}

// The alphabet in alphabetical order, Ё/ё after Е/е.
const char kUpper[] = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
const char kLower[] = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
// Ё lies outside the 1251 letter block, at 0xA8, so it is spliced between Е and Ж to keep
// alphabetical order.
const std::string kUpper1251 = Range(0xC0, 0xC5) + Byte(0xA8) + Range(0xC6, 0xDF);
const std::string kLower1251 = Range(0xE0, 0xE5) + Byte(0xB8) + Range(0xE6, 0xFF);
const std::string kUpper866 = Range(0x80, 0x85) + Byte(0xF0) + Range(0x86, 0x9F);
// The 866 lowercase letters are split in two runs, а to п at 0xA0..0xAF and р to я at 0xE0..0xEF,
// with ё at 0xF1.
const std::string kLower866 =
    Range(0xA0, 0xA5) + Byte(0xF1) + Range(0xA6, 0xAF) + Range(0xE0, 0xEF);

TEST(Codepage, ConvertsTheWholeAlphabetEveryWay) {
  const struct {
    const char* utf8;
    std::string cp1251;
    std::string cp866;
  } cases[] = {{kUpper, kUpper1251, kUpper866}, {kLower, kLower1251, kLower866}};
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.utf8;
    EXPECT_EQ(Utf8ToCp866(c.utf8), c.cp866) << c.utf8;
    EXPECT_EQ(Cp1251ToCp866(c.cp1251), c.cp866) << c.utf8;
    EXPECT_EQ(Cp866ToCp1251(c.cp866), c.cp1251) << c.utf8;
    EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
    EXPECT_EQ(Cp866ToUtf8(c.cp866), c.utf8);
  }
  EXPECT_EQ(Cp1251ToCp866(Byte(0xC0)), Byte(0x80));  // А
}

TEST(Codepage, ConvertsTheSpecialCharactersBothWays) {
  const struct {
    const char* utf8;
    int cp1251;
    int cp866;
  } cases[] = {
      {"Ё", 0xA8, 0xF0},      {"ё", 0xB8, 0xF1}, {"№", 0xB9, 0xFC}, {"Є", 0xAA, 0xF2},
      {"є", 0xBA, 0xF3},      {"Ї", 0xAF, 0xF4}, {"ї", 0xBF, 0xF5}, {"Ў", 0xA1, 0xF6},
      {"ў", 0xA2, 0xF7},      {"°", 0xB0, 0xF8}, {"·", 0xB7, 0xFA}, {"¤", 0xA4, 0xFD},
      {"\u00A0", 0xA0, 0xFF},  // no-break blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1251ToCp866(Byte(c.cp1251)), Byte(c.cp866)) << c.utf8;
    EXPECT_EQ(Cp866ToCp1251(Byte(c.cp866)), Byte(c.cp1251)) << c.utf8;
    EXPECT_EQ(Utf8ToCp1251(c.utf8), Byte(c.cp1251)) << c.utf8;
    EXPECT_EQ(Utf8ToCp866(c.utf8), Byte(c.cp866)) << c.utf8;
    EXPECT_EQ(Cp1251ToUtf8(Byte(c.cp1251)), c.utf8);
    EXPECT_EQ(Cp866ToUtf8(Byte(c.cp866)), c.utf8);
  }
}

TEST(Codepage, SubstitutesCharactersWithoutCounterpart) {
  const struct {
    int from;
    char to;
    const char* what;
  } to866[] = {
      {0x88, '?', "euro sign"},         {0xB2, '?', "Ukrainian I"},
      {0xA5, '?', "Ghe with upturn"},   {0x80, '?', "Dje"},
      {0x98, '?', "unassigned"},        {0x96, '-', "en dash"},
      {0x97, '-', "em dash"},           {0x93, '"', "left quote"},
      {0x92, '\'', "right apostrophe"}, {0xAB, '<', "left guillemet"},
      {0xBB, '>', "right guillemet"},   {0x99, 'T', "trade mark"},
      {0xA9, 'c', "copyright"},         {0xB1, '+', "plus-minus"},
      {0xAD, '-', "soft hyphen"},
  };
  for (const auto& c : to866)
    EXPECT_EQ(Cp1251ToCp866(Byte(c.from)), std::string(1, c.to)) << c.what;
  const struct {
    int from;
    char to;
    const char* what;
  } to1251[] = {
      {0xC4, '-', "horizontal box line"},
      {0xCD, '=', "double horizontal"},
      {0xC5, '+', "box cross"},
      {0xFB, 'v', "square root"},
  };
  for (const auto& c : to1251)
    EXPECT_EQ(Cp866ToCp1251(Byte(c.from)), std::string(1, c.to)) << c.what;
}

TEST(Codepage, KeepsBytesBelow0x80AndConvertsLongLinesWhole) {
  const std::string ascii = Range(0, 0x7F);
  EXPECT_EQ(Cp1251ToCp866(ascii), ascii);
  EXPECT_EQ(Cp866ToCp1251(ascii), ascii);
  EXPECT_EQ(Cp1251ToUtf8(ascii), ascii);
  EXPECT_EQ(Utf8ToCp866(ascii), ascii);

  std::string line;
  std::string expected;
  // Each repetition is 40 bytes (7 ASCII, 33 letters), 8000 in all, far past the eight bytes the
  // conversion examines at a time.
  for (int i = 0; i < 200; ++i) line += "12.50 |" + kUpper1251, expected += "12.50 |" + kUpper866;
  ASSERT_GT(line.size(), 1000u);
  EXPECT_EQ(Cp1251ToCp866(line), expected);
}

// Every byte that has a counterpart in the other code page is converted to
// that character and comes back unchanged.
TEST(Codepage, RoundTripsWhereACounterpartExists) {
  // Each byte is checked in both directions separately, as a 1251 byte and as an 866 byte.
  for (int b = 0; b < 256; ++b) {
    const std::string in = Byte(b);
    const std::string oem = Cp1251ToCp866(in);
    // A byte counts as exact when its character, carried through UTF-8, exists in 866; a "?" from
    // that path means no counterpart, except for the byte '?' itself.
    const bool exact = Utf8ToCp866(Cp1251ToUtf8(in)) != "?" || b == '?';
    if (exact) {
      EXPECT_EQ(oem, Utf8ToCp866(Cp1251ToUtf8(in))) << "1251 byte " << b;
      EXPECT_EQ(Cp866ToCp1251(oem), in) << "1251 byte " << b;
    }
    const std::string ansi = Cp866ToCp1251(in);
    if (Utf8ToCp1251(Cp866ToUtf8(in)) != "?" || b == '?') {
      EXPECT_EQ(ansi, Utf8ToCp1251(Cp866ToUtf8(in))) << "866 byte " << b;
      EXPECT_EQ(Cp1251ToCp866(ansi), in) << "866 byte " << b;
    }
  }
}

TEST(Codepage, Utf8RoundTripsEveryByteAndMarksWhatItCannotCarry) {
  const std::string all = Range(0, 0xFF);
  // The round trip holds only if every byte maps to a character that the encoder maps back to that
  // same byte.
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
  EXPECT_EQ(Utf8ToCp866(Cp866ToUtf8(all)), all);

  const std::pair<const char*, const char*> cases[] = {
      {"\xD0", "?"},            // lead byte without continuation
      {"\x80\xBF", "??"},       // lone continuation bytes
      {"\xC0\xB0", "??"},       // overlong form of "0"
      {"\xED\xA0\x80", "???"},  // surrogate
      {"a\xE2\x82", "a??"},     // cut-off sequence
      {"ä", "?"},               // not in either code page
      {"😀", "?"},               // four-byte sequence
  };
  for (const auto& [utf8, out] : cases) {
    EXPECT_EQ(Utf8ToCp1251(utf8), out) << utf8;
    EXPECT_EQ(Utf8ToCp866(utf8), out) << utf8;
  }
  EXPECT_EQ(Utf8ToCp866("€"), "?");
  // The euro sign exists only in 1251, at 0x88.
  EXPECT_EQ(Utf8ToCp1251("€"), Byte(0x88));
  EXPECT_EQ(Cp1251("Обработать"), Utf8ToCp1251("Обработать"));
  // Ten Cyrillic letters take two bytes each in UTF-8 and one byte each in 1251.
  EXPECT_EQ(Cp1251("Обработать").size(), 10u);
}

// The names the Windows API gives and takes: every 1251 byte round-trips,
// a character 1251 lacks becomes "?" and is reported.
TEST(Codepage, Utf16NamesRoundTripAndReportWhatIsLost) {
  const std::string all = Range(1, 0xFF);
  // Starting at true shows that the call writes false rather than leaving the flag untouched.
  bool lossy = true;
  EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(all), &lossy), all);
  EXPECT_FALSE(lossy);
  EXPECT_EQ(Cp1251ToUtf16(Cp1251("Ёлка.dbf")), u"Ёлка.dbf");
  EXPECT_EQ(Cp1251ToUtf16(Byte(0x88)), u"€");

  const std::pair<std::u16string, std::string> cases[] = {
      {u"what?.dbf", "what?.dbf"},  // a question mark of its own is no loss
      {u"Åsa.dbf", "?sa.dbf"},
      {u"日本.dbf", "??.dbf"},
      {u"a😀b", "a?b"},                           // one character, two UTF-16 units
      {std::u16string(1, 0xD800) + u"x", "?x"},  // a lone surrogate
  };
  for (const auto& [utf16, cp1251] : cases) {
    EXPECT_EQ(Utf16ToCp1251(utf16, &lossy), cp1251) << cp1251;
    // Lossy is expected when the result holds a "?" that was not in the input; only the
    // "what?.dbf" case starts with 'w'. The lone 0xD800 is followed by 'x', not a low surrogate,
    // so it is encoded alone as "?".
    EXPECT_EQ(lossy, cp1251.find('?') != std::string::npos && utf16[0] != u'w') << cp1251;
  }
}

}  // namespace
