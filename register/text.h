// Text and amount helpers shared by the combined table, the dump, the
// register and the window. Texts are 8-bit byte strings (code page 1251 or
// 866, never converted here) with positions counted from 1. Each rule is
// written once; where the register needs it without a copy, the general
// function wraps that form. Every helper is a pure function but
// CommaToDotFrom and NormalizeSumInto, which write in place; only StrToInt
// and SumToKopecks raise (ConvertError naming the text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Characters p .. p+n-1 (1-based); empty when p < 1, p > length or n < 0.
std::string SubString(const std::string& s, int64_t p, int64_t n);
std::string_view SubView(std::string_view s, int64_t p, int64_t n);
// The character at p, or empty text when p lies outside 1 .. length.
std::string CharAt(const std::string& s, int64_t p);
// Drops every leading and trailing byte of value 32 or less; the view
// lies in `s`.
std::string_view Trim(std::string_view s);
// Decimal text of a signed 32-bit integer: leading blanks, optional sign,
// at least one digit, nothing after. Raises ConvertError naming the text.
int32_t StrToInt(const std::string& s);

// Amount text ("1234" or "1234.50") to hundredths: the text without its
// point read by StrToInt ("12.50" as 1250), a text without two decimals
// with "00" added ("12" as 1200).
int32_t SumToKopecks(std::string amount);
// The same without an allocation or an exception, for the register's
// every line: false where SumToKopecks raises.
bool KopecksOf(std::string_view amount, int32_t& out);
// Amount text brought to two decimals ("5" -> "5.00"; ".00" -> "0.00").
std::string NormalizeSum(std::string amount);
// The same written into `buffer`, which has room for the amount and 3
// bytes more; answers the view of it there.
std::string_view NormalizeSumInto(std::string_view amount, char* buffer);
// The last "," becomes "."; earlier commas stay.
std::string CommaToDot(std::string text);
// The same on text[from..], where it stands.
void CommaToDotFrom(std::string& text, size_t from);
// Exactly `width` characters: cut at the end, or blank-filled on the side
// opposite to the alignment.
std::string PadField(std::string text, int32_t width, bool rightAligned);
// The path up to and including its last "\" or "/"; empty when it has none.
std::string DirectoryOfPath(std::string path);
