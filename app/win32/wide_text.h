// Texts across the Windows API: the window's texts are the system's 1251
// bytes, the W functions take UTF-16. Converted by the project's own code
// page tables, so nothing depends on the machine's ANSI code page. A
// character 1251 lacks comes back as "?".
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"

inline std::wstring Wide(std::string_view text1251) {
  const std::u16string wide = Cp1251ToUtf16(text1251);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string Narrow(std::wstring_view wide) {
  return Utf16ToCp1251(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

// A Russian literal of the source (UTF-8) as the W functions take it.
inline std::wstring WideLiteral(std::string_view utf8) { return Wide(Cp1251(utf8)); }
