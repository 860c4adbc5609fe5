#include "dbase/decimal.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Drops leading zeros (moving the point) and trailing zeros.
void Normalise(Decimal& d) {
  size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  d.digits.erase(0, lead);
  d.point -= static_cast<int>(lead);
  size_t end = d.digits.size();
  while (end > 0 && d.digits[end - 1] == '0') --end;
  d.digits.resize(end);
  if (d.digits.empty()) {
    d.negative = false;
    d.point = 0;
  }
}

bool ParseExponent(std::string_view text, size_t& i, int& exponent) {
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int value = 0;
  int digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) value = value * 10 + (text[i] - '0');
  if (digits < 1 || digits > 3) return false;
  exponent = negative ? -value : value;
  return true;
}

}  // namespace

bool ParseDecimal(std::string_view text, DecimalSyntax syntax, Decimal& out) {
  out = Decimal{};
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
  size_t digitCount = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digitCount) out.digits += text[i];
  out.point = static_cast<int>(digitCount);
  if (i < text.size() && (text[i] == '.' || (syntax.comma && text[i] == ','))) {
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digitCount) out.digits += text[i];
  }
  if (digitCount == 0) return false;
  if (i < text.size() && syntax.exponent && (text[i] == 'e' || text[i] == 'E')) {
    int exponent = 0;
    ++i;
    if (!ParseExponent(text, i, exponent)) return false;
    out.point += exponent;
  }
  if (i != text.size()) return false;
  Normalise(out);
  return true;
}

DecimalDigits DigitsOf(const Decimal& d) { return {d.negative, d.digits, {}, d.point}; }

DecimalDigits DigitsOf(const PlainDecimal& p) {
  return {p.negative, p.whole, p.fraction, static_cast<int>(p.whole.size())};
}

namespace {

// The significant digits of a view: digit(0) is the first that is not
// zero, `count` of them up to the last that is not zero (none for zero),
// the point after `point` of them.
class Significant {
 public:
  explicit Significant(const DecimalDigits& d) : d_(d) {
    const size_t all = d.head.size() + d.tail.size();
    while (first_ < all && At(first_) == '0') ++first_;
    size_t end = all;
    while (end > first_ && At(end - 1) == '0') --end;
    count = static_cast<int>(end - first_);
    point = d.point - static_cast<int>(first_);
  }
  // Digit i, or '0' outside the significant ones.
  char digit(int i) const {
    return i >= 0 && i < count ? At(first_ + static_cast<size_t>(i)) : '0';
  }
  // Digits [from, to) appended.
  void Append(int from, int to, std::string& out) const {
    for (int i = from; i < to; ++i) out += digit(i);
  }

  int count = 0;
  int point = 0;

 private:
  char At(size_t i) const { return i < d_.head.size() ? d_.head[i] : d_.tail[i - d_.head.size()]; }

  const DecimalDigits& d_;
  size_t first_ = 0;
};

}  // namespace

void AppendShortest(const DecimalDigits& d, char separator, std::string& out) {
  const Significant s(d);
  if (s.count == 0) {
    out += '0';
    return;
  }
  if (d.negative) out += '-';
  if (s.point <= 0) {
    out += '0';
    out += separator;
    out.append(static_cast<size_t>(-s.point), '0');
    s.Append(0, s.count, out);
  } else if (s.point >= s.count) {
    s.Append(0, s.point, out);  // zeros past the last digit
  } else {
    s.Append(0, s.point, out);
    out += separator;
    s.Append(s.point, s.count, out);
  }
}

size_t FixedCapacity(const DecimalDigits& d, int scale) {
  // A sign, a carry that adds a digit, the whole part, the point and decimals.
  return 2 + static_cast<size_t>(std::max(d.point, 1)) +
         (scale > 0 ? 1 + static_cast<size_t>(scale) : 0);
}

size_t PutFixed(const DecimalDigits& d, int scale, char* out) {
  const Significant s(d);
  // Digits kept: everything down to the `scale`-th decimal; the next one
  // rounds them.
  const int keep = s.point + scale;
  const int kept = std::clamp(keep, 0, s.count);
  const bool roundUp = keep >= 0 && keep < s.count && s.digit(keep) >= '5';
  // Written from out[2] on: room before it for a carry and a sign.
  char* const start = out + 2;
  char* at = start;
  const auto put = [&](int i) { *at++ = i >= 0 && i < kept ? s.digit(i) : '0'; };
  if (s.point <= 0) *at++ = '0';
  for (int i = 0; i < s.point; ++i) put(i);
  if (scale > 0) {
    *at++ = '.';
    for (int i = s.point; i < s.point + scale; ++i) put(i);
  }
  char* digits = start;
  if (roundUp) {
    // One is added to the last kept digit: the character of position
    // keep - 1, or the "0" before the point when that lies before it.
    char* last = at - 1;
    if (scale < 0) last = start + (keep - 1);  // positions keep.. are zeros
    for (;; --last) {
      if (last < start) {
        *--digits = '1';
        break;
      }
      if (*last == '.') continue;
      if (*last != '9') {
        ++*last;
        break;
      }
      *last = '0';
    }
  }
  const bool zero = std::all_of(digits, at, [](char c) { return c == '0' || c == '.'; });
  if (d.negative && !zero) *--digits = '-';
  const auto length = static_cast<size_t>(at - digits);
  std::memmove(out, digits, length);
  return length;
}

void ShortestDecimal(const Decimal& d, char separator, std::string& out) {
  out.clear();
  AppendShortest(DigitsOf(d), separator, out);
}

std::string FixedDecimal(const Decimal& d, int scale) {
  const DecimalDigits digits = DigitsOf(d);
  std::string out(FixedCapacity(digits, scale), '\0');
  out.resize(PutFixed(digits, scale, out.data()));
  return out;
}

bool DecimalToInteger(const Decimal& d, long long lo, long long hi, long long& out) {
  if (d.point < static_cast<int>(d.digits.size())) return false;  // has a fraction
  if (d.point > 19) return false;
  long long value = 0;
  for (int pos = 0; pos < d.point; ++pos) {
    const int digit =
        pos < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(pos)] - '0' : 0;
    if (value > (hi + 1) / 10 + 1) return false;
    value = value * 10 + digit;
  }
  value = d.negative ? -value : value;
  if (value < lo || value > hi) return false;
  out = value;
  return true;
}
