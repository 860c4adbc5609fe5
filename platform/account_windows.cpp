/*
 * Reads LOCALAPPDATA twice: first for its length counting the null, then into a buffer of that
 * length.
 */
#include <windows.h>

#include <string>

#include "platform/account.h"
#include "platform/error.h"
#include "platform/windows_names.h"

std::string AccountDataFolder() {
  const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size > 1) {
    std::wstring folder(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), size);
    // A result of size or more means the buffer fell short, so InOutError follows.
    if (got > 0 && got < size) {
      folder.resize(got);
      return NarrowName(folder);
    }
  }
  throw InOutError("The account has no LOCALAPPDATA folder for its data.");
}
