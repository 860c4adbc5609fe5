#include <windows.h>

#include <optional>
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

// A plain file (not a folder) at `path`.
bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The folder of the running program, with its separator at the end; empty
// when it cannot be read.
std::wstring OwnFolder() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return {};
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  const size_t slash = self.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : self.substr(0, slash + 1);
}

// The program's full name. A name with a folder is taken as it is. A bare
// name ("arj") is looked for beside the running program first (where the
// installer puts the archiver beside kvoter.exe), then along PATH; never in
// the current folder, which holds the operator's files and the archive being
// unpacked. ".exe" is added when the name has no extension. Nothing when it
// is found nowhere.
std::optional<std::wstring> FindProgramW(const std::string& program) {
  const std::wstring name = WideName(program);
  if (program.find_first_of("/\\:") != std::string::npos) return name;
  const std::wstring file = program.find('.') == std::string::npos ? name + L".exe" : name;
  const std::wstring own = OwnFolder();
  if (!own.empty() && IsFile(own + file)) return own + file;

  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = SearchPathW(path.c_str(), name.c_str(), L".exe",
                                static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (n == 0) return std::nullopt;
    if (n < found.size()) {
      found.resize(n);
      return IsFile(found) ? std::optional<std::wstring>(found) : std::nullopt;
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
  return FindProgramW(program).has_value();
}

ProcessResult HostProcessRunner::Run(const std::vector<std::string>& argv, int timeoutMs) {
  ProcessResult result;
  if (argv.empty()) return result;
  const std::optional<std::wstring> program = FindProgramW(argv[0]);
  if (!program) return result;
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
  if (!CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, TRUE,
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
