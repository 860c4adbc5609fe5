// Shared by the Windows implementations of the platform only: names cross
// the Windows API as UTF-16 (the W functions; never the A ones, so nothing
// depends on the machine's ANSI code page), converted from and to the
// system's 1251 bytes by the project's own tables. A character that 1251
// lacks comes back as "?", a character no Windows name can hold, so such a
// name can never be opened by mistake. ErrnoOfWindowsError maps the few
// Windows error codes that matter onto the errno values the callers know.
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"

inline std::wstring WideName(std::string_view name) {
  const std::u16string wide = Cp1251ToUtf16(name);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string NarrowName(std::wstring_view wide, bool* lossy = nullptr) {
  return Utf16ToCp1251(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()), lossy);
}

int ErrnoOfWindowsError(unsigned long error);
