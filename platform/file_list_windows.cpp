/*
 * Enters folders through the wide Windows API and lists their entries with FindFirstFileExW,
 * converting names with WideName and NarrowName. Failures raise InOutError with the errno text
 * mapped from the Windows error.
 */
#include <windows.h>

#include <cstring>
#include <string_view>

#include "platform/error.h"
#include "platform/file_list.h"
#include "platform/file_system.h"
#include "platform/host_names.h"
#include "platform/windows_names.h"

namespace {

[[noreturn]] void RaiseDirectoryError(const std::string& dir, DWORD error) {
  throw InOutError("Cannot open directory " + HostNameForDisplay(dir) + ": " +
                   ErrorText(ErrnoOfWindowsError(error)));
}

class WindowsDirectoryReader : public DirectoryReader {
 public:
  std::string Enter(const std::string& dir) override {
    if (!SetCurrentDirectoryW(WideName(dir).c_str())) RaiseDirectoryError(dir, GetLastError());
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
      // A result at least the buffer's size is the length needed, terminator included. A
      // 300-character path first answers 301 for the 260-character buffer; the buffer grows to
      // 301, and the second call answers 300.
      const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(full.size()), full.data());
      if (n == 0) RaiseDirectoryError(dir, GetLastError());
      if (n < full.size()) {
        full.resize(n);
        return NarrowName(full);
      }
      full.resize(n);
    }
  }

  // Folders and files marked hidden or system are left out; a name holding
  // a character 1251 lacks is listed with "?" in its place.
  std::vector<std::string> PlainFiles(const std::string& dir) override {
    std::wstring pattern = WideName(dir);
    // A separator and "*" are appended so the search matches every entry: C:\pay becomes C:\pay\*,
    // while an empty name becomes just *.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return {};  // no entry at all
      RaiseDirectoryError(dir, error);
    }
    constexpr DWORD kLeftOut =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    std::vector<std::string> names;
    do {
      // The "." and ".." entries carry the directory attribute, so this test drops them as well.
      if (found.dwFileAttributes & kLeftOut) continue;
      names.push_back(NarrowName(found.cFileName));
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which may set the thread's last error itself.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) RaiseDirectoryError(dir, error);
    return names;
  }
};

}  // namespace

DirectoryReader& SystemDirectoryReader() {
  static WindowsDirectoryReader reader;
  return reader;
}
