/*
 * The POSIX side of the test helpers. Resets and file marks are reported as absent, and a tmpfs of
 * a chosen size is mounted only for root. A file is held by an fcntl write lock, and a child is
 * started by posix_spawn with its output on a pipe. Impl carries the pid, the pipe's read end and
 * whether waitpid has reaped the child. Kill and Wait check that flag so neither signals nor waits
 * on a reaped pid, and the destructor kills and reaps a child still running.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/test_host.h"

extern char** environ;

bool ResetLooksLikeEndOfStream() { return false; }

bool MarkFile(const std::string&, bool, bool) { return false; }

// For sizeKb 64 the options read "size=64k". The mount also gets nosuid and nodev.
std::string MountSmallFileSystem(const std::string& folder, int sizeKb) {
  if (geteuid() != 0) return "mounting the small file system needs root";
  const std::string options = "size=" + std::to_string(sizeKb) + "k";
  if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  return "";
}

void UnmountSmallFileSystem(const std::string& folder) { umount2(folder.c_str(), MNT_DETACH); }

HeldFile::HeldFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  // Zero-filled, l_start and l_len are 0, which locks from the start to the end of the file
  // however long it grows. F_SETLK fails at once, not waits, when another process holds a
  // conflicting lock.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &lock) != 0) {
    close(fd);
    throw std::runtime_error("cannot lock " + path);
  }
  handle_ = fd;
}

HeldFile::~HeldFile() { close(static_cast<int>(handle_)); }

struct ChildProcess::Impl {
  pid_t pid = -1;
  int out = -1;
  bool reaped = false;
  int status = 0;
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& directory)
    : impl_(new Impl) {
  int out[2];
  // O_CLOEXEC keeps both ends out of the child, but adddup2 gives it a copy of the write end as
  // stdout, which survives exec.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int rc = posix_spawn(&impl_->pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end is closed whether or not the spawn worked, so the read end reports end
  // of stream once the child and its copies are gone.
  close(out[1]);
  impl_->out = out[0];
  if (rc != 0) {
    close(out[0]);
    delete impl_;
    throw std::runtime_error("cannot start " + argv[0]);
  }
}

ChildProcess::~ChildProcess() {
  if (!impl_->reaped) {
    Kill();
    Wait();
  }
  close(impl_->out);
  delete impl_;
}

bool ChildProcess::ReadLetter(char& letter, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{impl_->out, POLLIN, 0};
    // A timeout or an interrupted poll loops back and the deadline decides. A hangup makes poll
    // return, and read then gives 0.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = read(impl_->out, &letter, 1);
    if (n == 1) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

void ChildProcess::Kill() {
  if (!impl_->reaped) kill(impl_->pid, SIGKILL);
}

int ChildProcess::Wait() {
  if (!impl_->reaped) {
    // Only EINTR retries waitpid. Either way the child is marked reaped, so later calls reuse the
    // stored status.
    while (waitpid(impl_->pid, &impl_->status, 0) < 0 && errno == EINTR) {
    }
    impl_->reaped = true;
  }
  // A child ended by a signal, as after Kill, gives -1.
  return WIFEXITED(impl_->status) ? WEXITSTATUS(impl_->status) : -1;
}
