/*
 * Tests the decimal module's parse and write rules against fixed tables and against each other.
 * Stored texts, parsed with comma and exponent allowed, must show in shortest comma form or be
 * refused. Statement values, parsed in plain syntax, must round half away from zero. A plain text
 * read where it stands and the Decimal parsed from it must give the same text from the general
 * writers and from the inline fast forms at scales 0 to 5.
 */
#include "dbase/decimal.h"

#include <gtest/gtest.h>

namespace {

struct ShortestCase {
  const char* stored;
  const char* shown;  // nullptr: not a number
};

// Stored numeric texts (already trimmed) and their shortest form.
const ShortestCase kShortest[] = {
    {"1520.50", "1520,5"},
    {"1500.00", "1500"},
    {"0.05", "0,05"},
    {"181000", "181000"},
    {"-3.50", "-3,5"},
    {".5", "0,5"},
    {"-.5", "-0,5"},
    {"0.00", "0"},
    {"-0.00", "0"},
    {"+12", "12"},
    {"007", "7"},
    {"1,25", "1,25"},
    {"1.5E+02", "150"},
    {"2.5e-3", "0,0025"},
    {"12345678901234567890.12", "12345678901234567890,12"},
    {"", nullptr},
    {"-", nullptr},
    {".", nullptr},
    {"1.2.3", nullptr},
    {"12a", nullptr},
    {"1 2", nullptr},
    {"1e", nullptr},
    {"1e99999", nullptr},
};

TEST(DecimalTest, StoredTextsShowInShortestFormWithComma) {
  for (const ShortestCase& c : kShortest) {
    Decimal d;
    // Comma and exponent are both on, as for stored texts, so "1,25" keeps its comma as the point
    // and "1.5E+02" moves the point two places to give 150.
    const bool ok = ParseDecimal(c.stored, {.comma = true, .exponent = true}, d);
    // Refusal is checked first: "1e" has no exponent digits and "1e99999" has five, more than the
    // three ParseExponent takes; "-0.00" shows as "0" because Normalise drops the sign of a number
    // with no digits.
    ASSERT_EQ(ok, c.shown != nullptr) << c.stored;
    if (!ok) continue;
    std::string out;
    ShortestDecimal(d, ',', out);
    EXPECT_EQ(out, c.shown) << c.stored;
  }
}

struct FixedCase {
  const char* written;
  int scale;
  const char* stored;
};

// Values of statements rounded half away from zero to the column's scale,
// in decimal arithmetic (binary floats make 0.005 and 0.015 both 0.01).
const FixedCase kFixed[] = {
    {"1520.5", 2, "1520.50"},  {"0.005", 2, "0.01"}, {"0.015", 2, "0.02"},  {"-2.345", 2, "-2.35"},
    {"999.995", 2, "1000.00"}, {"0.004", 2, "0.00"}, {"-0.004", 2, "0.00"}, {"181000", 0, "181000"},
    {"181000.5", 0, "181001"}, {"0.5", 0, "1"},      {"0.49", 0, "0"},      {"12", 2, "12.00"},
    {"0.0005", 2, "0.00"},     {"9.999", 1, "10.0"}, {"-0.5", 0, "-1"},     {"0", 3, "0.000"},
    {"0099.995", 2, "100.00"}, {".995", 2, "1.00"},  {"-.005", 2, "-0.01"}, {"-0.0096", 2, "-0.01"},
    {"000.000", 2, "0.00"},    {"5.", 1, "5.0"},     {"-000", 0, "0"},      {"0.95", 0, "1"},
};

TEST(DecimalTest, WrittenValuesRoundHalfAwayFromZero) {
  for (const FixedCase& c : kFixed) {
    Decimal d;
    // Plain syntax here. Example "999.995" at scale 2: digits 999995 with point 3 give keep 5; the
    // sixth digit is 5, so it rounds up and the carry runs through every nine to "1000.00".
    ASSERT_TRUE(ParseDecimal(c.written, {}, d)) << c.written;
    EXPECT_EQ(FixedDecimal(d, c.scale), c.stored) << c.written << " scale " << c.scale;
  }
}

// The writers read a plain text where its digits stand and a Decimal from
// its own digits, and the engine's fast forms read the plain text alone:
// all must give the same text for every number, whatever its zeros, sign,
// length (past any buffer on the stack) or scale.
TEST(DecimalTest, APlainTextAndItsDecimalAreWrittenAlike) {
  // Seventy nines are longer than the 64-byte buffer below, so the fast fixed form must refuse
  // them while the general writers still handle them.
  const std::string many(70, '9');
  const std::string texts[] = {"0",
                               "-0",
                               "000.000",
                               "1520.50",
                               "-3.5",
                               ".5",
                               "5.",
                               "+007",
                               "0.05",
                               "-0.0096",
                               "999.995",
                               "181000",
                               "1200",
                               "0.0000",
                               "-.995",
                               "00100.100",
                               many,
                               "0." + many,
                               many + "." + many,
                               std::string(80, '0') + "1.5"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    PlainDecimal plain;
    Decimal d;
    ASSERT_TRUE(ScanPlainDecimal(text, plain));
    ASSERT_TRUE(ParseDecimal(text, {}, d));
    // The prefix shows that AppendShortest and AppendShortestPlain append to out, while
    // ShortestDecimal replaces it.
    std::string fromText = "before:";
    AppendShortest(DigitsOf(plain), ',', fromText);
    std::string fromDecimal;
    ShortestDecimal(d, ',', fromDecimal);
    EXPECT_EQ(fromText, "before:" + fromDecimal);
    std::string fast = "before:";
    AppendShortestPlain(plain, ',', fast);
    EXPECT_EQ(fast, fromText);
    for (int scale = 0; scale <= 5; ++scale) {
      std::string out(FixedCapacity(DigitsOf(plain), scale), '?');
      out.resize(PutFixed(DigitsOf(plain), scale, out.data()));
      EXPECT_EQ(out, FixedDecimal(d, scale)) << "scale " << scale;
      // The fast form: the same text wherever it needs no rounding and fits.
      char small[64];
      size_t length = 0;
      // This mirrors PutFixedPlain's own refusal. More decimals than the scale would need
      // rounding, and the whole digits plus the scale plus three bytes (sign, a leading "0", the
      // point) must fit in 64.
      const bool fits = plain.fraction.size() <= static_cast<size_t>(scale) &&
                        plain.whole.size() + static_cast<size_t>(scale) + 3 <= sizeof small;
      ASSERT_EQ(PutFixedPlain(plain, scale, small, sizeof small, length), fits) << scale;
      if (fits) EXPECT_EQ(std::string(small, length), out) << "scale " << scale;
    }
  }
  // A Decimal whose point lies far past its digits.
  Decimal big;
  // With the exponent on, this parses to digits 9995 with point 71, so 67 zeros follow them before
  // the point; no digit lies past the scale, so nothing rounds.
  ASSERT_TRUE(ParseDecimal("-9.995E+70", {.exponent = true}, big));
  EXPECT_EQ(FixedDecimal(big, 2), "-9995" + std::string(67, '0') + ".00");
  std::string shortest;
  ShortestDecimal(big, '.', shortest);
  EXPECT_EQ(shortest, "-9995" + std::string(67, '0'));
}

TEST(DecimalTest, StatementNumbersTakeNeitherCommaNorExponent) {
  Decimal d;
  EXPECT_FALSE(ParseDecimal("1,5", {}, d));
  EXPECT_FALSE(ParseDecimal("1e5", {}, d));
  EXPECT_TRUE(ParseDecimal("1.5", {}, d));
}

TEST(DecimalTest, IntegersOnlyFromWholeValuesInRange) {
  struct Case {
    const char* text;
    bool ok;
    long long value;
  } cases[] = {{"181000", true, 181000},
               {"1500.00", true, 1500},
               {"-7", true, -7},
               {"1520.5", false, 0},
               {"2147483647", true, 2147483647},
               {"2147483648", false, 0},
               {"-2147483648", true, -2147483648LL},
               {"1E30", false, 0},
               {"0", true, 0}};
  for (const Case& c : cases) {
    Decimal d;
    // "1E30" gives point 31, past the 19 that DecimalToInteger allows; "2147483648" passes the
    // digit loop but lies above hi; "1500.00" normalises to digits 15 with point 4, so it has no
    // fraction.
    ASSERT_TRUE(ParseDecimal(c.text, {.comma = true, .exponent = true}, d)) << c.text;
    long long v = 0;
    EXPECT_EQ(DecimalToInteger(d, INT32_MIN, INT32_MAX, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
