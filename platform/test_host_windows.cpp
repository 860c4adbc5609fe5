/*
 * The Windows side of the test helpers. It has no small file system to mount, and it checks for
 * resets by looking for an ntdll export. Hidden and system marks go through file attributes, and a
 * file is held by an open handle that shares reading and writing. A child is started by
 * CreateProcessW with stdin and stderr on NUL and stdout on an anonymous pipe. Impl holds the
 * process handle and the pipe's read end. killed makes Wait answer -1 after TerminateProcess, and
 * waited lets the destructor skip killing a child already waited for.
 */
#include <windows.h>

#include <chrono>
#include <stdexcept>

#include "platform/process.h"
#include "platform/test_host.h"
#include "platform/windows_names.h"

std::string MountSmallFileSystem(const std::string&, int) {
  return "Windows has no small file system a test can mount to fill its disk";
}

void UnmountSmallFileSystem(const std::string&) {}

bool ResetLooksLikeEndOfStream() {
  // Windows reports the reset; wine, which names itself through ntdll, does not.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool MarkFile(const std::string& path, bool hidden, bool system) {
  const std::wstring name = WideName(path);
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is cleared before marks are added and
  // restored only when nothing remains. For example, a file with just ARCHIVE that is marked
  // hidden gets ARCHIVE plus HIDDEN, while clearing both marks on a plain hidden file leaves
  // NORMAL.
  attributes &= ~(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NORMAL);
  if (hidden) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (system) attributes |= FILE_ATTRIBUTE_SYSTEM;
  return SetFileAttributesW(name.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes);
}

HeldFile::HeldFile(const std::string& path) {
  const HANDLE h = CreateFileW(WideName(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  handle_ = reinterpret_cast<intptr_t>(h);
}

HeldFile::~HeldFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

struct ChildProcess::Impl {
  HANDLE process = nullptr;
  HANDLE out = nullptr;
  bool killed = false;
  bool waited = false;
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& directory)
    : impl_(new Impl) {
  // Handles made with these attributes are inheritable, which the child needs for its three
  // standard handles.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    delete impl_;
    throw std::runtime_error("pipe");
  }
  // Only the write end goes to the child; the read end stays with this process alone.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE error = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = writeEnd;
  startup.hStdError = error;
  PROCESS_INFORMATION child{};
  std::wstring line = WideName(QuoteWindowsArguments(argv));
  const bool started =
      CreateProcessW(WideName(argv[0]).c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW, nullptr, WideName(directory).c_str(), &startup, &child);
  // The child has inherited its own copies by now, so these three are closed here. Closing
  // writeEnd lets the read end report end of stream once the child exits.
  CloseHandle(writeEnd);
  CloseHandle(input);
  CloseHandle(error);
  if (!started) {
    CloseHandle(readEnd);
    delete impl_;
    throw std::runtime_error("cannot start " + argv[0]);
  }
  // The main thread's handle is never used.
  CloseHandle(child.hThread);
  impl_->process = child.hProcess;
  impl_->out = readEnd;
}

ChildProcess::~ChildProcess() {
  if (!impl_->waited) {
    Kill();
    Wait();
  }
  CloseHandle(impl_->out);
  CloseHandle(impl_->process);
  delete impl_;
}

// Peeks every 5 ms instead of blocking in ReadFile, so the wait stays within timeoutMs. A failed
// peek, such as a broken pipe after the child ended and its output was drained, gives false.
bool ChildProcess::ReadLetter(char& letter, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(impl_->out, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available > 0) {
      DWORD got = 0;
      return ReadFile(impl_->out, &letter, 1, &got, nullptr) && got == 1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(5);
  }
}

void ChildProcess::Kill() {
  if (impl_->waited) return;
  // TerminateProcess is given exit code 1, but killed makes Wait report -1 regardless.
  if (TerminateProcess(impl_->process, 1)) impl_->killed = true;
}

int ChildProcess::Wait() {
  // Waits without a bound. The process handle stays open until the destructor, so a second Wait
  // returns at once.
  WaitForSingleObject(impl_->process, INFINITE);
  impl_->waited = true;
  DWORD code = 0;
  if (impl_->killed || !GetExitCodeProcess(impl_->process, &code)) return -1;
  return static_cast<int>(code);
}
