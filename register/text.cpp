#include "register/text.h"

#include <limits>

#include "platform/error.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view SubView(std::string_view s, int64_t p, int64_t n) {
  const auto length = static_cast<int64_t>(s.size());
  if (p < 1 || p > length || n < 0) return {};
  return s.substr(static_cast<size_t>(p - 1), static_cast<size_t>(std::min(n, length - p + 1)));
}

std::string SubString(const std::string& s, int64_t p, int64_t n) {
  return std::string(SubView(s, p, n));
}

std::string CharAt(const std::string& s, int64_t p) { return SubString(s, p, 1); }

std::string_view TrimView(std::string_view s) {
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string Trim(const std::string& s) { return std::string(TrimView(s)); }

int32_t StrToInt(const std::string& s) {
  auto fail = [&s]() -> int32_t { throw ConvertError("'" + s + "' is not a valid integer value"); };
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return fail();
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return fail();
    value = value * 10 + (s[i] - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return fail();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return fail();
  return static_cast<int32_t>(value);
}

int32_t SumToKopecks(std::string amount) {
  const auto length = static_cast<int64_t>(amount.size());
  if (CharAt(amount, length - 2) == ".")
    return StrToInt(SubString(amount, 1, length - 3) + SubString(amount, length - 1, 2));
  return StrToInt(amount + "00");
}

std::string NormalizeSum(std::string amount) {
  std::string text = Trim(amount);
  const auto length = static_cast<int64_t>(text.size());
  // A dot and two digits (the dump's ".00" for an empty amount) already
  // carries its decimals; it only lacks the whole part. Any other short text
  // gets ".00" below, like every text without two decimals.
  if (length == 3 && text[0] == '.' && IsDigit(text[1]) && IsDigit(text[2])) return "0" + text;
  if (length < 4) return text + ".00";
  if (CharAt(text, length - 2) == ".") return text;
  return text + ".00";
}

std::string CommaToDot(std::string text) {
  CommaToDotFrom(text, 0);
  return text;
}

void CommaToDotFrom(std::string& text, size_t from) {
  const size_t at = std::string_view(text).substr(from).rfind(',');
  if (at != std::string_view::npos) text[from + at] = '.';
}

std::string PadField(std::string text, int32_t width, bool rightAligned) {
  const auto w = static_cast<size_t>(width < 0 ? 0 : width);
  if (text.size() >= w) return text.substr(0, w);
  std::string blanks(w - text.size(), ' ');
  return rightAligned ? blanks + text : text + blanks;
}

std::string DirectoryOfPath(std::string path) {
  const auto p = path.find_last_of("\\/");
  if (p == std::string::npos) return {};
  return path.substr(0, p + 1);
}
