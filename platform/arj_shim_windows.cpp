// arj.exe for the Windows tests under wine: runs Debian's arj (a Linux
// program) and ends with its exit code, so that the tests exercise the
// product's start, wait, time-out and ending on a real Windows process while
// the files come from the real archiver. wine starts a Linux program only
// detached, with no handle to wait on, so this program runs it through the
// Linux shell, which writes arj's exit code to a file when arj ends, and
// polls for that file. Arguments after the command that are no switches are
// paths: they reach arj as Linux paths (a trailing separator kept, as it
// marks a destination folder). arj's input is the null device and its output
// is dropped, as the product's runner does. Test code only; never shipped.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPollMs = 20;
constexpr DWORD kLimitMs = 10 * 60 * 1000;  // far beyond any test's own bound

using UnixName = char* (*)(const wchar_t*);

UnixName UnixNameFunction() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel == nullptr ? nullptr
                           : reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
                                 GetProcAddress(kernel, "wine_get_unix_file_name")));
}

// The Linux form of a Windows path; empty when wine cannot name it.
std::string ToUnix(UnixName toUnix, const std::wstring& path) {
  wchar_t full[4096];
  DWORD n = GetFullPathNameW(path.c_str(), 4096, full, nullptr);
  if (n == 0 || n >= 4096) return "";
  char* unix = toUnix(full);
  if (unix == nullptr) return "";
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  wchar_t last = path.empty() ? 0 : path.back();
  if ((last == L'\\' || last == L'/') && (result.empty() || result.back() != '/')) result += '/';
  return result;
}

// One word for the Linux shell.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                      nullptr, nullptr);
  return text;
}

// One argument of a Windows command line, as the receiving side splits it.
std::wstring WindowsQuoted(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

int Fail(const char* what) {
  std::fprintf(stderr, "arj.exe (test stand-in): %s\n", what);
  return 255;
}

}  // namespace

int main() {
  UnixName toUnix = UnixNameFunction();
  if (toUnix == nullptr) return Fail("not running under wine");

  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return Fail("cannot read the command line");

  // A folder of its own for the exit-code file.
  wchar_t temp[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, temp) == 0) return Fail("no temporary folder");
  wchar_t stamp[64];
  std::swprintf(stamp, 64, L"arj-shim-%lu-%lu", GetCurrentProcessId(), GetTickCount());
  const std::wstring folder = std::wstring(temp) + stamp;
  if (!CreateDirectoryW(folder.c_str(), nullptr)) return Fail("cannot make its folder");
  const std::wstring rcFile = folder + L"\\rc";
  const std::string unixFolder = ToUnix(toUnix, folder + L"\\");
  const std::string unixHere = ToUnix(toUnix, L".\\");
  if (unixFolder.empty() || unixHere.empty()) return Fail("cannot name its folders for Linux");

  std::string script =
      "PATH=/usr/local/bin:/usr/bin:/bin; export PATH; cd " + ShellQuoted(unixHere) + " && arj";
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (i > 1 && !arg.empty() && arg[0] != L'-') {
      std::string path = ToUnix(toUnix, arg);
      if (path.empty()) return Fail("cannot name an argument for Linux");
      script += " " + ShellQuoted(path);
    } else {
      script += " " + ShellQuoted(Utf8(arg));
    }
  }
  script += " </dev/null >/dev/null 2>&1; echo $? >" + ShellQuoted(unixFolder + "rc.tmp") +
            "; mv " + ShellQuoted(unixFolder + "rc.tmp") + " " + ShellQuoted(unixFolder + "rc");
  LocalFree(argv);

  std::wstring commandLine = L"Z:\\bin\\sh -c " + WindowsQuoted(Wide(script));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    return Fail("cannot start the Linux shell");
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  if (process.hThread != nullptr) CloseHandle(process.hThread);

  int code = 255;
  for (DWORD waited = 0; waited < kLimitMs; waited += kPollMs) {
    FILE* f = _wfopen(rcFile.c_str(), L"r");
    if (f != nullptr) {
      if (std::fscanf(f, "%d", &code) != 1) code = 255;
      std::fclose(f);
      break;
    }
    Sleep(kPollMs);
  }
  DeleteFileW(rcFile.c_str());
  RemoveDirectoryW(folder.c_str());
  return code;
}
