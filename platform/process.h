// Child processes: a program started directly with an argument list (no
// shell, so no argument is ever re-read as a command), stdin from the null
// device so it can never wait for an answer, in the process's current
// directory. The wait is bounded: after `timeoutMs` the child is killed and
// reaped. The exit code is returned; CanStart tells beforehand whether a
// program is there to be started, so a caller can refuse before it changes
// anything.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  bool started = false;   // false when the program could not be found or run
  bool timedOut = false;  // killed after the bound
  int exitCode = -1;      // exit status, or -1 when killed by a signal
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  virtual ProcessResult Run(const std::vector<std::string>& argv, int timeoutMs) = 0;
  // Whether Run would find `program` (a bare name where Run looks for one,
  // a name with a folder as it is) as a file that may be run.
  virtual bool CanStart(const std::string& program) = 0;
};

// The host's runner: fork and exec on POSIX; on Windows CreateProcessW with
// the arguments quoted by the Windows rules (so each reaches the child
// whole), no console window, and the child and whatever it starts ended
// together on time-out (a job object). Output of the child goes to the null
// device too: the system does not read the archiver's messages.
class HostProcessRunner : public ProcessRunner {
 public:
  ProcessResult Run(const std::vector<std::string>& argv, int timeoutMs) override;
  bool CanStart(const std::string& program) override;
};

// The command line that hands each of `argv` to a Windows program whole, by
// the rules its C library (CommandLineToArgvW) splits a line with: blanks,
// quotes and the command interpreter's characters (&|<>^) are quoted, and
// backslashes doubled where they precede a quote. No interpreter ever reads
// the line.
std::string QuoteWindowsArguments(const std::vector<std::string>& argv);
