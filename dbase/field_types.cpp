#include "dbase/field_types.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dbase/dbf_format.h"
#include "dbase/decimal.h"
#include "platform/bytes.h"
#include "platform/codepage.h"

namespace {

uint32_t LittleEndian32(std::string_view raw, size_t at) {
  return dbf::ReadLittleEndian(raw.data() + at, 4);
}

ValueState AppendText(std::string_view raw, bool cp866, int, std::string& out) {
  const size_t from = out.size();
  out.append(TrimTrailingBlanks(raw));
  if (cp866) Cp866ToCp1251InPlace(out.data() + from, out.size() - from);
  return ValueState::Value;
}

ValueState FormatText(std::string_view raw, bool cp866, int decimals, std::string& out) {
  out.clear();
  return AppendText(raw, cp866, decimals, out);
}

// A comma stands for the decimal point only alone, with no point, and with
// no more digits after it than the field declares: "1520,50" in N(11,2)
// is 1520.50, while "1,500" there is a thousands comma, not 1.5.
bool CommaIsThePoint(std::string_view t, int decimals) {
  const size_t comma = t.find(',');
  if (comma == std::string_view::npos) return true;
  if (t.find(',', comma + 1) != std::string_view::npos || t.find('.') != std::string_view::npos)
    return false;
  size_t digits = 0;
  while (comma + 1 + digits < t.size() && t[comma + 1 + digits] >= '0' &&
         t[comma + 1 + digits] <= '9')
    ++digits;
  return digits <= static_cast<size_t>(std::max(decimals, 0));
}

// N and F: the stored decimal between its padding blanks; a field of
// nothing but blanks and zero bytes is NULL. Anything else is no number:
// in particular the asterisks dBASE writes when a value did not fit the
// width, and a zero byte beside the digits (a digit lost to damage), which
// must never pass for an amount (neither as NULL nor with them dropped).
// The value is parsed into `d`; the reader and a WHERE both go by this rule.
ValueState ReadStoredNumber(std::string_view raw, int decimals, Decimal& d) {
  const std::string_view t = TrimBlanks(raw);
  if (t.empty()) return ValueState::Null;
  if (std::memchr(raw.data(), '\0', raw.size()) != nullptr) return ValueState::Bad;
  if (!CommaIsThePoint(t, decimals) ||
      !ParseDecimal(t, DecimalSyntax{.comma = true, .exponent = true}, d))
    return ValueState::Bad;
  return ValueState::Value;
}

ValueState AppendNumber(std::string_view raw, bool, int decimals, std::string& out) {
  // A plain decimal (no comma, no exponent) and no zero byte: written from
  // where its digits stand, without a parse or a copy.
  const std::string_view t = TrimBlanks(raw);
  PlainDecimal plain;
  if (!t.empty() && ScanPlainDecimal(t, plain) &&
      std::memchr(raw.data(), '\0', raw.size()) == nullptr) {
    AppendShortestPlain(plain, ',', out);
    return ValueState::Value;
  }
  Decimal d;
  const ValueState state = ReadStoredNumber(raw, decimals, d);
  if (state == ValueState::Value) AppendShortest(DigitsOf(d), ',', out);
  return state;
}

ValueState FormatNumber(std::string_view raw, bool cp866, int decimals, std::string& out) {
  out.clear();
  return AppendNumber(raw, cp866, decimals, out);
}

ValueState FormatInteger(std::string_view raw, bool, int, std::string& out) {
  out.clear();
  if (raw.size() != 4) return ValueState::Bad;
  const auto v = static_cast<int32_t>(LittleEndian32(raw, 0));
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.assign(buf, r.ptr);
  return ValueState::Value;
}

bool DigitsAt(std::string_view s, size_t at, size_t n, int& value) {
  value = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

void AppendDate(int day, int month, int year, std::string& out) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, month, year);
  out += buf;
}

ValueState FormatDate(std::string_view raw, bool, int, std::string& out) {
  out.clear();
  std::string_view t = TrimBlanks(raw);
  if (t.empty() || t == "00000000") return ValueState::Null;
  int y, m, d;
  if (raw.size() != 8 || !DigitsAt(raw, 0, 4, y) || !DigitsAt(raw, 4, 2, m) ||
      !DigitsAt(raw, 6, 2, d) || m < 1 || m > 12 || d < 1 || d > 31)
    return ValueState::Bad;
  AppendDate(d, m, y, out);
  return ValueState::Value;
}

ValueState FormatLogical(std::string_view raw, bool, int, std::string& out) {
  out.clear();
  if (raw.size() != 1) return ValueState::Bad;
  switch (raw[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      out = "True";
      return ValueState::Value;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      out = "False";
      return ValueState::Value;
    case ' ':
    case '?':
    case '\0':
      return ValueState::Null;
    default:
      return ValueState::Bad;
  }
}

// Y: 8-byte little-endian count of ten-thousandths, shown exactly.
ValueState FormatCurrency(std::string_view raw, bool, int, std::string& out) {
  out.clear();
  if (raw.size() != 8) return ValueState::Bad;
  const auto v = static_cast<int64_t>(static_cast<uint64_t>(LittleEndian32(raw, 4)) << 32 |
                                      LittleEndian32(raw, 0));
  const bool negative = v < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string text = std::to_string(magnitude);
  if (text.size() < 5) text.insert(0, 5 - text.size(), '0');
  text.insert(text.size() - 4, ".");
  if (negative) text.insert(0, "-");
  Decimal d;
  ParseDecimal(text, {}, d);
  ShortestDecimal(d, ',', out);
  return ValueState::Value;
}

// T: Julian day number and milliseconds since midnight; day 0 is NULL.
ValueState FormatDateTime(std::string_view raw, bool, int, std::string& out) {
  out.clear();
  if (raw.size() != 8) return ValueState::Bad;
  const auto julian = static_cast<int64_t>(LittleEndian32(raw, 0));
  const uint32_t ms = LittleEndian32(raw, 4);
  if (julian == 0) return ValueState::Null;
  if (julian > 5373484 || ms >= 86400000u) return ValueState::Bad;
  // Julian day to the Gregorian calendar (Fliegel and Van Flandern).
  int64_t l = julian + 68569;
  const int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const int64_t j = 80 * l / 2447;
  const int day = static_cast<int>(l - 2447 * j / 80);
  l = j / 11;
  const int month = static_cast<int>(j + 2 - 12 * l);
  const int year = static_cast<int>(100 * (n - 49) + i + l);
  AppendDate(day, month, year, out);
  char buf[48];
  const uint32_t s = ms / 1000;
  std::snprintf(buf, sizeof buf, " %02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
  out += buf;
  return ValueState::Value;
}

// O: 8-byte IEEE double, shortest text that reads back the same.
ValueState FormatDouble(std::string_view raw, bool, int, std::string& out) {
  out.clear();
  if (raw.size() != 8) return ValueState::Bad;
  const uint64_t bits =
      static_cast<uint64_t>(LittleEndian32(raw, 4)) << 32 | LittleEndian32(raw, 0);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.assign(buf, r.ptr);
  for (char& c : out)
    if (c == '.') c = ',';
  return ValueState::Value;
}

// Memo, picture, general and binary fields point into a separate file that
// the engine does not read: their value shows as empty text.
ValueState FormatNotRead(std::string_view, bool, int, std::string& out) {
  out.clear();
  return ValueState::Null;
}

// Writing and comparing: C is text, N and F a decimal in text, I a binary
// integer; the other types are neither written nor compared.

// Longer texts are cut to the column's width, as dBASE does.
bool EncodeText(std::string_view text, bool, bool cp866, int width, int, char* dest, std::string&) {
  const size_t n = std::min(static_cast<size_t>(width), text.size());
  std::copy_n(text.data(), n, dest);
  std::memset(dest + n, ' ', static_cast<size_t>(width) - n);
  if (cp866) Cp1251ToCp866InPlace(dest, n);
  return true;
}

// Text compares by its value with the blanks around it trimmed.
const char* PrepareText(std::string_view value, bool, bool cp866, Comparand& out) {
  out.text.assign(value);
  if (cp866) Cp1251ToCp866InPlace(out.text.data(), out.text.size());
  return nullptr;
}

bool MatchesText(std::string_view raw, int, const Comparand& value) {
  return TrimBlanks(raw) == value.text;
}

// A number right-aligned in the field in the fixed form of its declared
// decimals; '' (quoted blanks) stores a blank field.
bool EncodeNumber(std::string_view text, bool quoted, bool, int width, int decimals, char* dest,
                  std::string& why) {
  const size_t w = static_cast<size_t>(width);
  std::string_view t = text;
  if (quoted) {
    t = TrimBlanks(t);
    if (t.empty()) {
      std::memset(dest, ' ', w);
      return true;
    }
  }
  // A statement's number is a plain decimal (no comma, no exponent),
  // written from where its digits stand.
  PlainDecimal plain;
  if (!ScanPlainDecimal(t, plain)) {
    why = "is not a number";
    return false;
  }
  const DecimalDigits digits = DigitsOf(plain);
  // The fixed form of a value of the widths dBASE declares (twenty
  // characters at most, amounts N(11,2)) fits 64 bytes on the stack, no
  // allocation per value; a value that needs rounding, or a longer text
  // (many digits or leading zeros), is written on the heap.
  char small[64];
  size_t length = 0;
  std::string large;
  if (!PutFixedPlain(plain, decimals, small, sizeof small, length)) {
    large.resize(FixedCapacity(digits, decimals));
    length = PutFixed(digits, decimals, large.data());
  }
  std::string_view fixed(large.empty() ? small : large.data(), length);
  // A value one place too wide drops the 0 before its point: 0.50 as .50.
  if (fixed.size() > w && fixed.starts_with("0.")) fixed.remove_prefix(1);
  std::string shortened;
  if (fixed.size() > w && fixed.starts_with("-0.")) {
    shortened = "-" + std::string(fixed.substr(2));
    fixed = shortened;
  }
  if (fixed.size() > w) {
    why = "does not fit NUMERIC(" + std::to_string(width) + "," + std::to_string(decimals) + ")";
    return false;
  }
  std::memset(dest, ' ', w - fixed.size());
  std::copy_n(fixed.data(), fixed.size(), dest + w - fixed.size());
  return true;
}

// Numbers compare by value; '' matches the blank fields only.
const char* PrepareNumber(std::string_view value, bool quoted, bool, Comparand& out) {
  if (value.empty() && quoted) {
    out.null = true;
    return nullptr;
  }
  return ParseDecimal(value, {}, out.number) ? nullptr : "is not a number";
}

// A stored value the reader refuses (a zero byte beside the digits, a
// thousands comma) matches nothing.
bool MatchesNumber(std::string_view raw, int decimals, const Comparand& value) {
  Decimal d;
  switch (ReadStoredNumber(raw, decimals, d)) {
    case ValueState::Null:
      return value.null;
    case ValueState::Value:
      return !value.null && d == value.number;
    default:
      return false;
  }
}

bool EncodeInteger(std::string_view text, bool quoted, bool, int width, int, char* dest,
                   std::string& why) {
  const std::string_view t = quoted ? TrimBlanks(text) : text;
  Decimal d;
  long long value = 0;
  if (width != 4 || !ParseDecimal(t, {}, d) || !DecimalToInteger(d, INT32_MIN, INT32_MAX, value)) {
    why = "is not a whole number from -2147483648 to 2147483647";
    return false;
  }
  const auto bits = static_cast<uint32_t>(static_cast<int32_t>(value));
  dbf::WriteLittleEndian(dest, 4, bits);
  return true;
}

const char* PrepareInteger(std::string_view value, bool, bool, Comparand& out) {
  Decimal d;
  long long whole = 0;
  if (!ParseDecimal(value, {}, d)) return "is not a number";
  // A value no integer field can hold matches no row.
  out.inRange = DecimalToInteger(d, INT32_MIN, INT32_MAX, whole);
  out.integer = static_cast<int32_t>(whole);
  return nullptr;
}

bool MatchesInteger(std::string_view raw, int, const Comparand& value) {
  if (!value.inRange || raw.size() != 4) return false;
  return static_cast<int32_t>(LittleEndian32(raw, 0)) == value.integer;
}

// The columns CREATE TABLE makes: CHAR(n) and NUMERIC(p,s).
const char* CheckCharDeclared(int width, int) {
  return width < 1 || width > 254 ? "CHAR width must be 1 to 254" : nullptr;
}

const char* CheckNumericDeclared(int width, int decimals) {
  if (width < 1 || width > 20) return "NUMERIC precision must be 1 to 20";
  if (decimals < 0 || decimals > 15 || (decimals > 0 && decimals > width - 2))
    return "NUMERIC scale must leave room for the point and one digit";
  return nullptr;
}

constexpr FieldTypeRule kRules[] = {
    // letter, type, description, sizeIsWidth, blank, decimalText, format, append,
    // encode, prepare, matches, createdAs, checkDeclared (none given: the type
    // is neither written nor compared, and CREATE TABLE makes no such column)
    {'C', ftString, "character", true, ' ', false, FormatText, AppendText, EncodeText, PrepareText,
     MatchesText, "CHAR", CheckCharDeclared},
    {'N', ftFloat, "numeric", false, ' ', true, FormatNumber, AppendNumber, EncodeNumber,
     PrepareNumber, MatchesNumber, "NUMERIC", CheckNumericDeclared},
    {'F', ftFloat, "float", false, ' ', true, FormatNumber, AppendNumber, EncodeNumber,
     PrepareNumber, MatchesNumber},
    {'I', ftInteger, "integer", false, '\0', false, FormatInteger, nullptr, EncodeInteger,
     PrepareInteger, MatchesInteger},
    {'+', ftAutoInc, "autoincrement", false, '\0', false, FormatInteger, nullptr},
    {'D', ftDate, "date", false, ' ', false, FormatDate, nullptr},
    {'L', ftBoolean, "logical", false, ' ', false, FormatLogical, nullptr},
    {'Y', ftCurrency, "currency", false, '\0', false, FormatCurrency, nullptr},
    {'T', ftDateTime, "datetime", false, '\0', false, FormatDateTime, nullptr},
    {'O', ftFloat, "double", false, '\0', false, FormatDouble, nullptr},
    {'M', ftMemo, "memo", false, ' ', false, FormatNotRead, nullptr},
    {'G', ftGraphic, "general", false, ' ', false, FormatNotRead, nullptr},
    {'P', ftGraphic, "picture", false, ' ', false, FormatNotRead, nullptr},
    {'B', ftBlob, "binary", false, ' ', false, FormatNotRead, nullptr},
    {'W', ftBlob, "blob", false, '\0', false, FormatNotRead, nullptr},
    {'V', ftVarBytes, "varchar", false, '\0', false, FormatNotRead, nullptr},
    {'Q', ftVarBytes, "varbinary", false, '\0', false, FormatNotRead, nullptr},
    {'0', ftBytes, "null flags", false, '\0', false, FormatNotRead, nullptr},
};

}  // namespace

const FieldTypeRule* FindFieldType(char letter) {
  for (const FieldTypeRule& r : kRules)
    if (r.letter == letter) return &r;
  return nullptr;
}

const FieldTypeRule* FindCreatedType(std::string_view sqlType) {
  for (const FieldTypeRule& r : kRules)
    if (r.createdAs != nullptr && r.createdAs == sqlType) return &r;
  return nullptr;
}
