#include <windows.h>

#include <string>

#include "platform/process.h"
#include "platform/windows_names.h"

namespace {

// Closes a handle when it goes.
class Owned {
 public:
  explicit Owned(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Owned() {
    if (h_ != nullptr) CloseHandle(h_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// The program's full name: a name with a folder as it is, a bare name
// looked up along PATH only (never in the current folder, which holds the
// operator's files), ".exe" added when it has no extension.
std::wstring FindProgram(const std::string& program) {
  const std::wstring name = WideName(program);
  if (program.find_first_of("/\\:") != std::string::npos) return name;
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = SearchPathW(path.c_str(), name.c_str(), L".exe",
                                static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (n == 0) return {};
    if (n < found.size()) {
      found.resize(n);
      return found;
    }
    found.resize(n);
  }
}

// The null device, inherited by the child as its standard handles.
HANDLE OpenNull(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                     nullptr);
}

// A job that ends every process in it when it is closed or terminated.
HANDLE NewJob() {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

bool HostProcessRunner::CanStart(const std::string& program) {
  const std::wstring found = FindProgram(program);
  if (found.empty()) return false;
  const DWORD attributes = GetFileAttributesW(found.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

ProcessResult HostProcessRunner::Run(const std::vector<std::string>& argv, int timeoutMs) {
  ProcessResult result;
  if (argv.empty()) return result;
  const std::wstring program = FindProgram(argv[0]);
  if (program.empty()) return result;
  std::wstring line = WideName(QuoteWindowsArguments(argv));

  const Owned input(OpenNull(GENERIC_READ));
  const Owned output(OpenNull(GENERIC_WRITE));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  PROCESS_INFORMATION child{};
  // Suspended until it is in the job, so that nothing it starts escapes.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &child))
    return result;
  const Owned process(child.hProcess);
  const Owned thread(child.hThread);
  const Owned job(NewJob());
  const bool inJob = job.get() != nullptr && AssignProcessToJobObject(job.get(), process.get());
  ResumeThread(thread.get());
  result.started = true;

  const DWORD wait = WaitForSingleObject(process.get(), timeoutMs < 0 ? 0 : timeoutMs);
  if (wait != WAIT_OBJECT_0) {
    // The child and anything it started in its job.
    if (inJob) TerminateJobObject(job.get(), 1);
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 5000);
    result.timedOut = true;
    return result;
  }
  DWORD code = 0;
  if (GetExitCodeProcess(process.get(), &code)) result.exitCode = static_cast<int>(code);
  return result;
}
