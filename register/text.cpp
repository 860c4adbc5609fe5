/*
 * Text helpers on 1-based positions, and the amount conversions. ReadInt32 is the only integer
 * reader: StrToInt hands it one piece, while SumToKopecks and KopecksOf hand it the two pieces
 * from KopecksPieces, so the point is skipped without building a new string. NormalizeSum,
 * CommaToDot, SubString and CharAt allocate and delegate to NormalizeSumInto, CommaToDotFrom and
 * SubView.
 */
#include "register/text.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/error.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view SubView(std::string_view s, int64_t p, int64_t n) {
  const auto length = static_cast<int64_t>(s.size());
  if (p < 1 || p > length || n < 0) return {};
  // The count is clipped to the end of the text: p = 3, n = 10 on "abcde" takes min(10, 3) and
  // gives "cde".
  return s.substr(static_cast<size_t>(p - 1), static_cast<size_t>(std::min(n, length - p + 1)));
}

std::string SubString(const std::string& s, int64_t p, int64_t n) {
  return std::string(SubView(s, p, n));
}

std::string CharAt(const std::string& s, int64_t p) { return SubString(s, p, 1); }

std::string_view Trim(std::string_view s) {
  // The cast keeps bytes above 127, Cyrillic letters in 1251 or 866, from reading as negative and
  // so as blanks.
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

// StrToInt's rule on the text `first` followed by `second`, read where
// they stand.
bool ReadInt32(std::string_view first, std::string_view second, int32_t& out) {
  const size_t n = first.size() + second.size();
  // Indexes both pieces as one text, so "12" and "50" read as "1250".
  const auto at = [&](size_t i) { return i < first.size() ? first[i] : second[i - first.size()]; };
  size_t i = 0;
  while (i < n && at(i) == ' ') ++i;
  bool negative = false;
  if (i < n && (at(i) == '+' || at(i) == '-')) negative = at(i++) == '-';
  // Empty text, only blanks or a bare sign fails; trailing blanks also fail in the loop below.
  if (i == n) return false;
  int64_t value = 0;
  for (; i < n; ++i) {
    if (!IsDigit(at(i))) return false;
    value = value * 10 + (at(i) - '0');
    // The bound is 2147483648, so "-2147483648" still reads. Checking after every digit keeps the
    // int64 from overflowing.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  if (negative) value = -value;
  // A positive 2147483648 is rejected here.
  if (value > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(value);
  return true;
}

[[noreturn]] void NotAnInteger(const std::string& s) {
  throw ConvertError("'" + s + "' is not a valid integer value");
}

// The two pieces SumToKopecks reads as one integer: the text around the
// point of its two decimals, or the whole text and "00".
std::pair<std::string_view, std::string_view> KopecksPieces(std::string_view amount) {
  const size_t n = amount.size();
  // "12.50" gives {"12","50"} (1250), "12" gives {"12","00"} (1200), ".75" gives {"","75"} (75).
  if (n >= 3 && amount[n - 3] == '.') return {amount.substr(0, n - 3), amount.substr(n - 2)};
  return {amount, "00"};
}

}  // namespace

int32_t StrToInt(const std::string& s) {
  int32_t value = 0;
  if (!ReadInt32(s, {}, value)) NotAnInteger(s);
  return value;
}

bool KopecksOf(std::string_view amount, int32_t& out) {
  const auto [first, second] = KopecksPieces(amount);
  return ReadInt32(first, second, out);
}

int32_t SumToKopecks(std::string amount) {
  const auto [first, second] = KopecksPieces(amount);
  int32_t value = 0;
  // The message shows the text without its point: "12.5x" is named as '125x'.
  if (!ReadInt32(first, second, value)) NotAnInteger(std::string(first) + std::string(second));
  return value;
}

std::string_view NormalizeSumInto(std::string_view amount, char* buffer) {
  const std::string_view text = Trim(amount);
  const size_t n = text.size();
  // A dot and two digits (the dump's ".00" for an empty amount) already
  // carries its decimals; it only lacks the whole part. Any other text
  // without two decimals gets ".00".
  const bool decimalsOnly = n == 3 && text[0] == '.' && IsDigit(text[1]) && IsDigit(text[2]);
  // Needs at least one character before the point, so ".75" falls to decimalsOnly instead. At most
  // 3 bytes are ever added.
  const bool hasDecimals = n >= 4 && text[n - 3] == '.';
  size_t length = 0;
  if (decimalsOnly) buffer[length++] = '0';
  std::copy_n(text.data(), n, buffer + length);
  length += n;
  if (!decimalsOnly && !hasDecimals) {
    std::copy_n(".00", 3, buffer + length);
    length += 3;
  }
  return {buffer, length};
}

std::string NormalizeSum(std::string amount) {
  // Room for the amount plus the 3 bytes NormalizeSumInto may add; resize then drops what was not
  // used.
  std::string out(amount.size() + 3, '\0');
  out.resize(NormalizeSumInto(amount, out.data()).size());
  return out;
}

std::string CommaToDot(std::string text) {
  CommaToDotFrom(text, 0);
  return text;
}

void CommaToDotFrom(std::string& text, size_t from) {
  const size_t at = std::string_view(text).substr(from).rfind(',');
  // rfind counts from `from`, so the position is shifted back into the whole text.
  if (at != std::string_view::npos) text[from + at] = '.';
}

std::string PadField(std::string text, int32_t width, bool rightAligned) {
  // A negative width counts as 0 and gives empty text.
  const auto w = static_cast<size_t>(width < 0 ? 0 : width);
  if (text.size() >= w) return text.substr(0, w);
  std::string blanks(w - text.size(), ' ');
  return rightAligned ? blanks + text : text + blanks;
}

std::string DirectoryOfPath(std::string path) {
  // Either separator counts: "C:\dir/file" gives "C:\dir/".
  const auto p = path.find_last_of("\\/");
  if (p == std::string::npos) return {};
  return path.substr(0, p + 1);
}
