// Test helpers that need the host's own calls, so that no test includes a
// host's header: whether the host's sockets show a reset, marking a file
// hidden or system (Windows only), and a
// child program whose standard output the test reads letter by letter with
// a bound on every wait and which it can kill at any moment (SIGKILL on
// POSIX, TerminateProcess on Windows). Test code only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Mounts a small file system of `sizeKb` KiB at the empty `folder`, for the
// disk-full tests; answers "" when mounted, else why it cannot be (a tmpfs
// needs root; Windows has nothing to mount).
std::string MountSmallFileSystem(const std::string& folder, int sizeKb);
void UnmountSmallFileSystem(const std::string& folder);

// True where the host's sockets report a reset by the peer as a plain end
// of stream (wine does, for a reset that comes after a peer has read).
bool ResetLooksLikeEndOfStream();

// Sets the hidden and system marks of a file; false where the host has no
// such marks or the call fails.
bool MarkFile(const std::string& path, bool hidden, bool system);

// A file held as another program that writes it holds it: POSIX, a
// classic fcntl write lock on the whole file (dropped when this process
// closes any descriptor of the file, so the test reads nothing of it
// meanwhile); Windows, open for reading and writing, sharing both. Let go
// when destroyed. Raises std::runtime_error.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  intptr_t handle_;
};

class ChildProcess {
 public:
  // Starts argv (argv[0] a path) in `directory`, stdin from the null device,
  // stdout on a pipe, stderr to the null device. Raises std::runtime_error.
  ChildProcess(const std::vector<std::string>& argv, const std::string& directory);
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next letter of the child's output; false at its end or after
  // `timeoutMs` without one.
  bool ReadLetter(char& letter, int timeoutMs);
  // Ends the child at once, without letting it clean up.
  void Kill();
  // Waits for the child to end; its exit code (-1 when killed).
  int Wait();

 private:
  struct Impl;
  Impl* impl_;
};
