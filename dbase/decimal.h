// Exact decimal numbers as dBASE stores them: text, never binary floating
// point. A Decimal is a run of significant digits with the position of the
// decimal point; zero has no digits. Parse reads the stored or written
// forms, Scan the plain ones where they stand; Shortest and Fixed write
// them back, each by one rule over the digits of either (DecimalDigits),
// with an inline fast form of each for a plain text held to that rule by
// the tests. Pure functions, no errors raised: a text that is no number
// makes Parse answer false.
#pragma once

#include <string>
#include <string_view>

struct Decimal {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  int point = 0;       // digits before the decimal point (may be <= 0)
  bool operator==(const Decimal&) const = default;
};

struct DecimalSyntax {
  bool comma = false;     // "," accepted as the decimal point
  bool exponent = false;  // "1.5E+02" accepted
};

// The parts of a plain decimal: optional sign, digits, optional point and
// digits (at least one digit in all), nothing else. The parts view `text`
// as written, zeros kept. False for any other text. The fast way of the
// readers and writers, which take ParseDecimal for anything else.
struct PlainDecimal {
  bool negative = false;
  std::string_view whole;     // the digits before the point
  std::string_view fraction;  // the digits after it
};
inline bool ScanPlainDecimal(std::string_view text, PlainDecimal& out) {
  size_t i = 0;
  out.negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return text.substr(from, i - from);
  };
  out.whole = digits();
  out.fraction = {};
  if (i < text.size() && text[i] == '.') {
    ++i;
    out.fraction = digits();
  }
  return i == text.size() && out.whole.size() + out.fraction.size() > 0;
}

// Optional sign, digits, optional point and digits (at least one digit in
// all), optional exponent of one to three digits; nothing else, no blanks.
bool ParseDecimal(std::string_view text, DecimalSyntax syntax, Decimal& out);

// The digits of a number where they stand, without a copy: `head` then
// `tail`, the point after the first `point` of them (before them when 0 or
// less). A plain text gives its digits before and after its point, a
// Decimal its digits and nothing; zeros before the first significant digit
// and after the last are allowed. Both writers below work on this view, so
// a plain text and the Decimal parsed from it are written alike.
struct DecimalDigits {
  bool negative = false;
  std::string_view head;
  std::string_view tail;
  int point = 0;
};
inline DecimalDigits DigitsOf(const Decimal& d) { return {d.negative, d.digits, {}, d.point}; }
inline DecimalDigits DigitsOf(const PlainDecimal& p) {
  return {p.negative, p.whole, p.fraction, static_cast<int>(p.whole.size())};
}

// Shortest form with `separator` as the decimal point, appended to `out`:
// "1520,5", "0,05", "0" (never "-0").
void AppendShortest(const DecimalDigits& d, char separator, std::string& out);
// Fixed form rounded half away from zero to `scale` decimals, point ".",
// the whole part at least "0": "1520.50", "-3.50", "0.05", "7" (never a
// "-" before zero). Written into `out`, which has room for
// FixedCapacity(d, scale) bytes; answers its length.
size_t FixedCapacity(const DecimalDigits& d, int scale);
size_t PutFixed(const DecimalDigits& d, int scale, char* out);

// The same two forms of a plain decimal as its text holds it, inline for
// the engine's every value: AppendShortest and PutFixed give the same
// text (the tests and the statements' fuzz target hold them to it).
// PutFixedPlain answers false, writing nothing, where the value would
// need rounding (more decimals than `scale`) or more than `capacity` bytes.
inline void AppendShortestPlain(const PlainDecimal& p, char separator, std::string& out) {
  const size_t leading = p.whole.find_first_not_of('0');
  const std::string_view whole =
      leading == std::string_view::npos ? std::string_view() : p.whole.substr(leading);
  const size_t trailing = p.fraction.find_last_not_of('0');
  const std::string_view fraction =
      trailing == std::string_view::npos ? std::string_view() : p.fraction.substr(0, trailing + 1);
  if (whole.empty() && fraction.empty()) {
    out += '0';
    return;
  }
  if (p.negative) out += '-';
  if (whole.empty()) out += '0';
  out.append(whole);
  if (!fraction.empty()) {
    out += separator;
    out.append(fraction);
  }
}

inline bool PutFixedPlain(const PlainDecimal& p, int scale, char* out, size_t capacity,
                          size_t& length) {
  if (scale < 0 || p.fraction.size() > static_cast<size_t>(scale) ||
      p.whole.size() + static_cast<size_t>(scale) + 3 > capacity)
    return false;
  const size_t leading = p.whole.find_first_not_of('0');
  const std::string_view whole =
      leading == std::string_view::npos ? std::string_view() : p.whole.substr(leading);
  const bool zero = whole.empty() && p.fraction.find_first_not_of('0') == std::string_view::npos;
  size_t n = 0;
  if (p.negative && !zero) out[n++] = '-';
  if (whole.empty()) out[n++] = '0';
  for (char c : whole) out[n++] = c;
  if (scale > 0) {
    out[n++] = '.';
    for (char c : p.fraction) out[n++] = c;
    for (size_t k = p.fraction.size(); k < static_cast<size_t>(scale); ++k) out[n++] = '0';
  }
  length = n;
  return true;
}

// The same for a Decimal: ShortestDecimal replaces `out`.
void ShortestDecimal(const Decimal& d, char separator, std::string& out);
std::string FixedDecimal(const Decimal& d, int scale);
// Whole value in [lo, hi]: stores it and answers true.
bool DecimalToInteger(const Decimal& d, long long lo, long long hi, long long& out);
