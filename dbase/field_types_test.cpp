#include "dbase/field_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>

#include "platform/bytes.h"

namespace {

struct Case {
  const char* name;
  char type;
  std::string raw;
  bool cp866;
  ValueState state;
  const char* shown;
  int decimals = 2;  // the field's declared scale
};

using std::string_literals::operator""s;

// Stored bytes of each type, their NULL forms and the text the program sees.
const Case kCases[] = {
    {"text drops trailing blanks", 'C', "7493/0086 ", false, ValueState::Value, "7493/0086"},
    {"text keeps leading blanks", 'C', "  AB  ", false, ValueState::Value, "  AB"},
    {"blank text is empty", 'C', "     ", false, ValueState::Value, ""},
    {"866 text reaches the program in 1251", 'C', "\x80\xA0\xF0 ", true, ValueState::Value,
     "\xC0\xE0\xA8"},
    {"1251 text is unchanged", 'C', "\xC0\xE0", false, ValueState::Value, "\xC0\xE0"},
    {"numeric with decimals", 'N', "    1520.50", false, ValueState::Value, "1520,5"},
    {"numeric whole", 'N', " 181000", false, ValueState::Value, "181000"},
    {"numeric point only", 'N', "      .5", false, ValueState::Value, "0,5"},
    {"numeric negative", 'N', "  -3.50", false, ValueState::Value, "-3,5"},
    {"blank numeric is NULL", 'N', "       ", false, ValueState::Null, ""},
    {"blanks and zero bytes alone are NULL", 'N', " \0\0 \0"s, false, ValueState::Null, ""},
    {"zero bytes alone are NULL", 'N', "\0\0\0\0\0"s, false, ValueState::Null, ""},
    {"zero byte in place of the leading digit is bad", 'N',
     "   \0"
     "9783.48"s,
     false, ValueState::Bad, ""},
    {"zero byte before blanks and digits is bad", 'N', "\0 12.5"s, false, ValueState::Bad, ""},
    {"zero byte among the digits is bad", 'N',
     "  197\0"
     "3.48"s,
     false, ValueState::Bad, ""},
    {"zero byte in place of the last digit is bad", 'N', "  19783.4\0"s, false, ValueState::Bad,
     ""},
    {"zero bytes after the digits are bad", 'N', "12.5\0\0\0"s, false, ValueState::Bad, ""},
    {"comma as the decimal point", 'N', "    1520,50", false, ValueState::Value, "1520,5"},
    {"comma with fewer decimals than declared", 'N', "     1520,5", false, ValueState::Value,
     "1520,5"},
    {"comma with a sign", 'N', "      -3,50", false, ValueState::Value, "-3,5"},
    {"comma with more decimals than declared is bad", 'N', "      1,500", false, ValueState::Bad,
     ""},
    {"comma with decimals as declared in N(11,3)", 'N', "      1,500", false, ValueState::Value,
     "1,5", 3},
    {"comma in a whole-number column is bad", 'N', "    1,5", false, ValueState::Bad, "", 0},
    {"two commas are bad", 'N', "  1,500,000", false, ValueState::Bad, ""},
    {"comma and point are bad", 'N', "   1,500.00", false, ValueState::Bad, ""},
    {"point and comma are bad", 'N', "   1.500,00", false, ValueState::Bad, ""},
    {"float comma with more decimals than declared is bad", 'F', "  1,500", false, ValueState::Bad,
     "", 2},
    {"overflow asterisks are bad", 'N', "*******", false, ValueState::Bad, ""},
    {"asterisks before digits are bad", 'N', "   **12.50", false, ValueState::Bad, ""},
    {"asterisks after digits are bad", 'N', " 12.50*", false, ValueState::Bad, ""},
    {"numeric with letters is bad", 'N', "  12a", false, ValueState::Bad, ""},
    {"numeric with a blank inside is bad", 'N', " 12 50", false, ValueState::Bad, ""},
    {"numeric point alone is bad", 'N', "    .", false, ValueState::Bad, ""},
    {"float overflow asterisks are bad", 'F', "********", false, ValueState::Bad, ""},
    {"float with exponent", 'F', " 1.5E+02", false, ValueState::Value, "150"},
    {"integer little-endian", 'I', "\xD6\xFF\xFF\xFF"s, false, ValueState::Value, "-42"},
    {"integer zero", 'I', "\0\0\0\0"s, false, ValueState::Value, "0"},
    {"date", 'D', "20240309", false, ValueState::Value, "09.03.2024"},
    {"blank date is NULL", 'D', "        ", false, ValueState::Null, ""},
    {"zero date is NULL", 'D', "00000000", false, ValueState::Null, ""},
    {"date with month 13 is bad", 'D', "20241301", false, ValueState::Bad, ""},
    {"date with letters is bad", 'D', "2024ab01", false, ValueState::Bad, ""},
    {"logical T", 'L', "T", false, ValueState::Value, "True"},
    {"logical y", 'L', "y", false, ValueState::Value, "True"},
    {"logical F", 'L', "F", false, ValueState::Value, "False"},
    {"logical blank is NULL", 'L', " ", false, ValueState::Null, ""},
    {"logical ? is NULL", 'L', "?", false, ValueState::Null, ""},
    {"logical X is bad", 'L', "X", false, ValueState::Bad, ""},
    {"currency exact", 'Y', "\x88\x02\xE8\x00\x00\x00\x00\x00"s, false, ValueState::Value,
     "1520,5"},
    {"datetime", 'T', "\xDB\x8A\x25\x00\x40\x4B\x4C\x00"s, false, ValueState::Value,
     "09.03.2024 01:23:20"},
    {"blank datetime is NULL", 'T', "\0\0\0\0\0\0\0\0"s, false, ValueState::Null, ""},
    {"memo shows empty", 'M', "         1", false, ValueState::Null, ""},
};

TEST(FieldTypesTest, StoredBytesBecomeTheProgramsValues) {
  for (const Case& c : kCases) {
    const FieldTypeRule* rule = FindFieldType(c.type);
    ASSERT_NE(rule, nullptr) << c.name;
    std::string out = "junk";
    const ValueState state = rule->format(c.raw, c.cp866, c.decimals, out);
    EXPECT_EQ(state, c.state) << c.name;
    EXPECT_EQ(out, c.shown) << c.name;  // empty for NULL and for bad bytes
  }
}

// The rule for stored numbers of a field with two declared decimals,
// written apart from the engine: blanks pad both ends; a field of nothing
// but blanks and zero bytes is NULL, and a zero byte anywhere else is no
// number. What the blanks enclose is a decimal with an optional sign,
// point or comma and exponent of at most three digits; a comma stands as
// the point only with at most two digits after it. Anything else, the
// asterisks of an overflow included, is no number.
ValueState StoredNumberRule(const std::string& raw) {
  static const std::regex padded("^ *(.*?) *$");
  static const std::regex decimal(
      "^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+|[0-9]+(,[0-9]{0,2})?|,[0-9]{1,2})"
      "([eE][+-]?[0-9]{1,3})?$");
  if (raw.find_first_not_of(std::string(" \0", 2)) == std::string::npos) return ValueState::Null;
  if (raw.find('\0') != std::string::npos) return ValueState::Bad;
  std::smatch m;
  std::regex_match(raw, m, padded);
  const std::string inner = m[1];
  return std::regex_match(inner, decimal) ? ValueState::Value : ValueState::Bad;
}

double NumberOf(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  return std::strtod(text.c_str(), nullptr);
}

TEST(FieldTypesTest, StoredNumbersFollowTheRuleForRandomBytes) {
  // Bytes a damaged or odd numeric field holds, weighted towards digits.
  const std::string alphabet = std::string("0123456789012345678901234567890123456789") +
                               "   ..,,--++**eE" + std::string(1, '\0') + "a\xC0\xFF\t";
  std::mt19937 random(20240309);
  std::uniform_int_distribution<size_t> width(1, 12);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  const FieldTypeRule* numeric = FindFieldType('N');
  int values = 0, nulls = 0, bad = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string raw(width(random), ' ');
    for (char& c : raw) c = alphabet[pick(random)];
    std::string out = "junk";
    const ValueState state = numeric->format(raw, false, 2, out);
    const ValueState expected = StoredNumberRule(raw);
    ASSERT_EQ(state, expected) << "'" << raw << "'";
    if (state == ValueState::Value) {
      ++values;
      ASSERT_EQ(NumberOf(out), NumberOf(std::string(std::regex_replace(raw, std::regex(" "), ""))))
          << "'" << raw << "' shown as '" << out << "'";
    } else {
      nulls += state == ValueState::Null;
      bad += state == ValueState::Bad;
      ASSERT_EQ(out, "") << "'" << raw << "'";
    }
  }
  // The draw reaches all three outcomes often.
  EXPECT_GT(values, 5000);
  EXPECT_GT(nulls, 100);
  EXPECT_GT(bad, 5000);
}

// What a type's row writes for a statement's value, its own rules read
// back and find equal to that value in a WHERE, and to no other value.
TEST(FieldTypesTest, EachWritableTypeReadsBackAndMatchesWhatItWrote) {
  const struct {
    char type;
    int width, decimals;
    const char* value;
    bool quoted, cp866;
    std::string stored;
    const char* shown;
  } cases[] = {
      {'C', 6, 0, "AB", true, false, "AB    ", "AB"},
      {'C', 4, 0, "\xC0\xFF", true, true, "\x80\xEF  ", "\xC0\xFF"},
      {'N', 11, 2, "1520.5", false, false, "    1520.50", "1520,5"},
      {'N', 3, 2, ".5", false, false, ".50", "0,5"},
      {'N', 6, 0, "  181000 ", true, false, "181000", "181000"},
      {'F', 8, 3, "-2.5", false, false, "  -2.500", "-2,5"},
      {'I', 4, 0, "-7", false, false, "\xF9\xFF\xFF\xFF"s, "-7"},
      {'I', 4, 0, " 2147483647 ", true, false, "\xFF\xFF\xFF\x7F"s, "2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " '" + c.value + "'");
    const FieldTypeRule& rule = *FindFieldType(c.type);
    std::string raw(static_cast<size_t>(c.width), '?'), why;
    ASSERT_TRUE(rule.encode(c.value, c.quoted, c.cp866, c.width, c.decimals, raw.data(), why))
        << why;
    EXPECT_EQ(raw, c.stored);
    std::string shown;
    EXPECT_EQ(rule.format(raw, c.cp866, c.decimals, shown), ValueState::Value);
    EXPECT_EQ(shown, c.shown);
    const std::string_view trimmed = TrimBlanks(c.value);
    Comparand same, other;
    ASSERT_EQ(rule.prepare(trimmed, c.quoted, c.cp866, same), nullptr);
    EXPECT_TRUE(rule.matches(raw, c.decimals, same));
    ASSERT_EQ(rule.prepare("99", false, c.cp866, other), nullptr);
    EXPECT_FALSE(rule.matches(raw, c.decimals, other));
  }
  // A blank number ('') is stored blank, read as NULL, and matches '' only.
  const FieldTypeRule& numeric = *FindFieldType('N');
  std::string raw(5, '?'), why, shown = "junk";
  ASSERT_TRUE(numeric.encode(" ", true, false, 5, 0, raw.data(), why));
  EXPECT_EQ(raw, "     ");
  EXPECT_EQ(numeric.format(raw, false, 0, shown), ValueState::Null);
  Comparand blank, zero;
  ASSERT_EQ(numeric.prepare("", true, false, blank), nullptr);
  ASSERT_EQ(numeric.prepare("0", false, false, zero), nullptr);
  EXPECT_TRUE(numeric.matches(raw, 0, blank));
  EXPECT_FALSE(numeric.matches(raw, 0, zero));
  EXPECT_FALSE(numeric.matches("    0", 0, blank));
}

// A WHERE reads a stored number as the reader does: bytes the reader
// refuses as damaged match no value, not even the one their digits spell.
TEST(FieldTypesTest, AWhereMatchesNoStoredNumberTheReaderRefuses) {
  struct Case {
    std::string raw;  // N(11,2)
    const char* value;
    bool matches;
  };
  const Case cases[] = {
      {"    9783.48", "9783.48", true},
      {"   \0"
       "9783.48"s,
       "9783.48", false},  // a digit lost to a zero byte
      {"    9783.48\0"s.substr(1), "9783.48", false},
      {"    1520,50", "1520.5", true},  // a comma alone is the point
      {"      1,500", "1.5", false},    // a thousands comma
      {"      1,500", "1500", false},
      {"***********", "0", false},
  };
  const FieldTypeRule& numeric = *FindFieldType('N');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    std::string shown;
    EXPECT_EQ(numeric.format(c.raw, false, 2, shown) == ValueState::Value, c.matches);
    Comparand value;
    ASSERT_EQ(numeric.prepare(c.value, false, false, value), nullptr);
    EXPECT_EQ(numeric.matches(c.raw, 2, value), c.matches);
  }
}

// A type that statements write is compared by them too, and each column
// type of CREATE TABLE makes the type whose row names it.
TEST(FieldTypesTest, WrittenTypesAreComparedAndCreatedTypesFoundByTheirName) {
  for (int letter = 0; letter < 256; ++letter) {
    const FieldTypeRule* rule = FindFieldType(static_cast<char>(letter));
    if (rule == nullptr) continue;
    EXPECT_EQ(rule->encode != nullptr, rule->prepare != nullptr) << rule->letter;
    EXPECT_EQ(rule->prepare != nullptr, rule->matches != nullptr) << rule->letter;
    EXPECT_EQ(rule->createdAs != nullptr, rule->checkDeclared != nullptr) << rule->letter;
    if (rule->createdAs != nullptr) {
      EXPECT_EQ(FindCreatedType(rule->createdAs), rule);
      EXPECT_NE(rule->encode, nullptr) << rule->letter;
    }
  }
  EXPECT_EQ(FindCreatedType("CHAR")->letter, 'C');
  EXPECT_EQ(FindCreatedType("NUMERIC")->letter, 'N');
  EXPECT_EQ(FindCreatedType("DATE"), nullptr);
}

TEST(FieldTypesTest, TypesMapToFieldTypesAndSizes) {
  const struct {
    char letter;
    TFieldType type;
    bool sizeIsWidth;
  } map[] = {{'C', ftString, true},   {'N', ftFloat, false},    {'F', ftFloat, false},
             {'I', ftInteger, false}, {'D', ftDate, false},     {'L', ftBoolean, false},
             {'M', ftMemo, false},    {'Y', ftCurrency, false}, {'T', ftDateTime, false},
             {'G', ftGraphic, false}, {'B', ftBlob, false}};
  for (const auto& m : map) {
    const FieldTypeRule* rule = FindFieldType(m.letter);
    ASSERT_NE(rule, nullptr) << m.letter;
    EXPECT_EQ(rule->type, m.type) << m.letter;
    EXPECT_EQ(rule->sizeIsWidth, m.sizeIsWidth) << m.letter;
  }
  EXPECT_EQ(FindFieldType('Z'), nullptr);
  EXPECT_EQ(FindFieldType('\0'), nullptr);
}

}  // namespace
