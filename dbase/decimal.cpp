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

namespace {

// The significant digits of a view: digit 0 is the first that is not zero,
// `count` of them up to the last that is not zero (none for zero), the
// point after `point` of them.
class Significant {
 public:
  explicit Significant(const DecimalDigits& d) : d_(d) {
    const size_t h = d.head.size();
    const size_t all = h + d.tail.size();
    const size_t lead = d.head.find_first_not_of('0');
    const size_t leadInTail = d.tail.find_first_not_of('0');
    first_ = lead != std::string_view::npos         ? lead
             : leadInTail != std::string_view::npos ? h + leadInTail
                                                    : all;
    const size_t last = d.tail.find_last_not_of('0');
    const size_t lastInHead = d.head.find_last_not_of('0');
    const size_t end = last != std::string_view::npos         ? h + last + 1
                       : lastInHead != std::string_view::npos ? lastInHead + 1
                                                              : first_;
    count = static_cast<int>(std::max(end, first_) - first_);
    present = static_cast<int>(all - first_);
    point = d.point - static_cast<int>(first_);
  }
  // Digit i, or '0' outside the significant ones.
  char Digit(int i) const {
    return i >= 0 && i < count ? At(first_ + static_cast<size_t>(i)) : '0';
  }
  // Writes the digits [from, to), zeros for those outside [0, limit)
  // (limit at most count); answers the end.
  char* Put(int from, int to, int limit, char* out) const {
    for (; from < to && from < 0; ++from) *out++ = '0';
    const int end = std::min(to, limit);
    if (from < end) {
      out = Copy(first_ + static_cast<size_t>(from), first_ + static_cast<size_t>(end), out);
      from = end;
    }
    for (; from < to; ++from) *out++ = '0';
    return out;
  }

  // Appends the digits [from, to) as they stand (0 <= from <= to <=
  // present): zeros past the last significant digit too.
  void Append(int from, int to, std::string& out) const {
    const size_t h = d_.head.size();
    size_t a = first_ + static_cast<size_t>(from);
    const size_t b = first_ + static_cast<size_t>(to);
    if (a < h) {
      const size_t e = std::min(b, h);
      out.append(d_.head.data() + a, e - a);
      a = e;
    }
    if (a < b) out.append(d_.tail.data() + (a - h), b - a);
  }

  int count = 0;
  int present = 0;  // the digits that stand from digit 0 on, zeros after them included
  int point = 0;

 private:
  char At(size_t i) const { return i < d_.head.size() ? d_.head[i] : d_.tail[i - d_.head.size()]; }
  // Characters [a, b) of head then tail.
  char* Copy(size_t a, size_t b, char* out) const {
    const size_t h = d_.head.size();
    if (a < h) {
      const size_t e = std::min(b, h);
      out = std::copy(d_.head.data() + a, d_.head.data() + e, out);
      a = e;
    }
    if (a < b) out = std::copy(d_.tail.data() + (a - h), d_.tail.data() + (b - h), out);
    return out;
  }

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
    if (s.point < 0) out.append(static_cast<size_t>(-s.point), '0');
    s.Append(0, s.count, out);
  } else if (s.point >= s.count) {
    // Zeros past the last digit: those of the text as they stand ("181000").
    const int standing = std::min(s.point, s.present);
    s.Append(0, standing, out);
    if (s.point > standing) out.append(static_cast<size_t>(s.point - standing), '0');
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
  const bool roundUp = keep >= 0 && keep < s.count && s.Digit(keep) >= '5';
  // Written from out[2] on: room before it for a carry and a sign.
  char* const start = out + 2;
  char* at = start;
  if (s.point <= 0) *at++ = '0';
  at = s.Put(0, s.point, kept, at);
  if (scale > 0) {
    *at++ = '.';
    at = s.Put(s.point, s.point + scale, kept, at);
  }
  char* first = start;
  if (roundUp) {
    // One is added to the last kept digit: the character of position
    // keep - 1, or the "0" before the point when that lies before it.
    char* last = scale < 0 ? start + (keep - 1) : at - 1;  // zeros after it
    for (;; --last) {
      if (last < start) {
        *--first = '1';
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
  // The first significant digit is kept unless none is; rounding up never
  // gives zero.
  const bool zero = kept == 0 && !roundUp;
  if (d.negative && !zero) *--first = '-';
  const auto length = static_cast<size_t>(at - first);
  std::memmove(out, first, length);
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
