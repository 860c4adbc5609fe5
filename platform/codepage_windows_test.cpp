// The project's code-page tables against Windows' own conversions, on the
// code pages of an operator's Russian Windows (ANSI 1251, OEM 866): the
// system converts with its own tables only, so the dump and the register are
// the same bytes whichever system wrote them, and these are the bytes
// Windows' CharToOem and OemToChar give.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

std::string Utf8Of(const std::wstring& wide) {
  std::string text(wide.size() * 4, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                              static_cast<int>(text.size()), nullptr, nullptr);
  text.resize(static_cast<size_t>(n));
  return text;
}

TEST(WindowsCodepage, TheTestsRunWithTheOperatorsCodePages) {
  EXPECT_EQ(GetACP(), 1251u);
  EXPECT_EQ(GetOEMCP(), 866u);
}

TEST(WindowsCodepage, EveryByteConvertsAsWindowsConvertsIt) {
  const std::string bytes = AllBytes();
  std::string oem(bytes.size(), '\0');
  ASSERT_TRUE(CharToOemBuffA(bytes.data(), oem.data(), static_cast<DWORD>(bytes.size())));
  std::string ansi(bytes.size(), '\0');
  ASSERT_TRUE(OemToCharBuffA(bytes.data(), ansi.data(), static_cast<DWORD>(bytes.size())));
  std::wstring wide(bytes.size(), L'\0');
  ASSERT_EQ(MultiByteToWideChar(1251, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                static_cast<int>(wide.size())),
            256);

  const std::string to866 = Cp1251ToCp866(bytes);
  const std::string to1251 = Cp866ToCp1251(bytes);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    EXPECT_EQ(static_cast<unsigned char>(to866[b]), static_cast<unsigned char>(oem[b]));
    EXPECT_EQ(static_cast<unsigned char>(to1251[b]), static_cast<unsigned char>(ansi[b]));
    EXPECT_EQ(Cp1251ToUtf8(bytes.substr(b, 1)), Utf8Of(wide.substr(b, 1)));
  }
}

}  // namespace
