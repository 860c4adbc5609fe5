/*
 * Implements FileSystem for POSIX hosts, with file descriptors as handles. A whole file is written
 * into a temporary made by mkostemp next to its target, for a later Rename over it; leftover
 * temporaries of the same target are deleted first. Tables are opened under a write lock owned by
 * the open file description and are accessed through pread, pwrite or mmap views. TouchViews
 * survives the SIGBUS of a view whose file was shortened: a process-wide handler jumps back
 * through a per-thread guard. Directory calls wrap opendir, readdir, chdir and getcwd.
 */
#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "platform/temporary_names.h"

namespace {

// The permissions a newly created file gets from the process's umask.
mode_t NewFileMode() {
  // umask can only be read by setting it, so it is set to 0 and put back at once, and the result
  // is kept for the process. With a umask of 022 the mode is 0644.
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Temporaries of the target left by a run that was killed before its
// rename; the next run removes them instead of letting them pile up.
void RemoveStaleTemporaries(const std::string& directory, const std::string& base) {
  // An empty directory means the current one. Names are joined to directory by plain
  // concatenation, which is why it keeps its trailing slash.
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) return;
  while (const dirent* e = readdir(dir.get())) {
    if (!IsTemporaryOf(e->d_name, base)) continue;
    struct stat st;
    const std::string path = directory + e->d_name;
    // lstat does not follow links, so only a regular file itself is unlinked. Failures are
    // ignored, and the new temporary is made anyway.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
}

// A view's page whose part of the file another program cut off raises
// SIGBUS when touched. Inside TouchViews the handler jumps back to it; any
// other SIGBUS gets the handling it had before, at the same instruction.
// SA_NODEFER leaves SIGBUS unblocked after the jump, so no mask is saved.
thread_local sigjmp_buf* tViewGuard = nullptr;
// The action SIGBUS had before CatchBusErrors replaced it; OnBusError puts it back for any fault
// outside TouchViews.
struct sigaction gPreviousBusAction;

// A fault inside a guard clears the guard and jumps to its sigsetjmp. Otherwise the old action is
// restored and the handler returns. A real fault then repeats the same access under that action,
// while a sent signal (si_code at or below 0) would not recur and is raised again.
void OnBusError(int signal, siginfo_t* info, void*) {
  if (sigjmp_buf* const guard = tViewGuard) {
    tViewGuard = nullptr;
    siglongjmp(*guard, 1);
  }
  sigaction(SIGBUS, &gPreviousBusAction, nullptr);
  if (info->si_code <= 0) raise(signal);  // sent, not a fault: deliver it again
}

void CatchBusErrors() {
  // Installed once per process; the static's initialisation runs only once, even when several
  // threads call here.
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &gPreviousBusAction) == 0;
  }();
  (void)installed;
}

FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<uint64_t>(st.st_size);
  // Seconds and nanoseconds of the modification time become one count: 12 s and 5 ns give
  // 12000000005.
  id.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

int Fd(FileHandle handle) { return static_cast<int>(handle); }

class PosixFileSystem : public FileSystem {
 public:
  int CreateTemporary(const std::string& target, FileHandle& handle, std::string& name) override {
    // Splits at the last slash: "/data/pay.dbf" gives "/data/" and "pay.dbf". A bare "pay.dbf"
    // gives an empty directory, so its temporary is made in the current one.
    const auto slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    RemoveStaleTemporaries(directory, base);
    std::string pattern = TemporaryName(directory, base, "XXXXXX");
    // mkostemp replaces the trailing XXXXXX in place and creates the file exclusively, so pattern
    // ends up holding the new file's name.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    // mkostemp creates the file for its owner only; it gets the permissions a plain create would
    // give, since it takes the target's place. On failure the temporary is closed and removed.
    if (fchmod(fd, NewFileMode()) != 0) {
      const int error = errno;
      close(fd);
      unlink(pattern.c_str());
      return error;
    }
    handle = fd;
    name = pattern;
    return 0;
  }

  int Write(FileHandle handle, const char* data, size_t size) override {
    // write may store fewer bytes than asked or be interrupted, so the loop carries on from where
    // it stopped until every byte is written or a real error comes.
    while (size > 0) {
      const ssize_t n = write(Fd(handle), data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return 0;
  }

  int OpenForReading(const std::string& path, FileHandle& handle) override {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
  }

  int Read(FileHandle handle, char* data, size_t capacity, size_t& got) override {
    for (;;) {
      // A single read, retried only on EINTR. It may return fewer than capacity bytes, and 0 at
      // the end of the file.
      const ssize_t n = read(Fd(handle), data, capacity);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      got = static_cast<size_t>(n);
      return 0;
    }
  }

  int Close(FileHandle handle) override { return close(Fd(handle)) == 0 ? 0 : errno; }

  int Rename(const std::string& from, const std::string& to) override {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int Remove(const std::string& path) override { return unlink(path.c_str()) == 0 ? 0 : errno; }

  int OpenForAppend(const std::string& path, FileHandle& handle) override {
    // O_NONBLOCK: a named pipe at the path fails at once (ENXIO, or is
    // refused below) instead of waiting for a reader; it changes nothing for
    // a regular file.
    const int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) return errno;
    struct stat st;
    // The open can succeed on a device or pipe, so anything but a regular file is closed and
    // refused with EISDIR.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return EISDIR;
    }
    handle = fd;
    return 0;
  }

  int Flush(FileHandle handle) override {
    for (;;) {
      if (fsync(Fd(handle)) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }

  int OpenForUpdate(const std::string& path, bool write, FileHandle& handle) override {
    const int fd = open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return EISDIR;
    }
    // A write lock of this open file description on the whole file: any
    // fcntl lock another holds on it refuses the open.
    struct flock lock {};
    // l_start and l_len are zero from the initialiser, which covers the whole file however far it
    // grows. F_OFD_SETLK does not wait, and its EAGAIN or EACCES for a held lock is reported as
    // EBUSY. Read-only opens take no lock.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (write && fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      const int error = errno;
      close(fd);
      return error == EAGAIN || error == EACCES ? EBUSY : error;
    }
    handle = fd;
    return 0;
  }

  int ReadAt(FileHandle handle, uint64_t offset, char* data, size_t size, size_t& got) override {
    got = 0;
    // Loops over short reads; a 0 from pread is the end of the file and leaves got below size.
    while (got < size) {
      const ssize_t r = pread(Fd(handle), data + got, size - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return errno;
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    return 0;
  }

  int WriteAt(FileHandle handle, uint64_t offset, const char* data, size_t size) override {
    size_t done = 0;
    while (done < size) {
      const ssize_t r =
          pwrite(Fd(handle), data + done, size - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return errno;
      // A write with no progress and no error is reported as EIO, so the loop cannot spin forever.
      if (r == 0) return EIO;
      done += static_cast<size_t>(r);
    }
    return 0;
  }

  int Truncate(FileHandle handle, uint64_t size) override {
    return ftruncate(Fd(handle), static_cast<off_t>(size)) == 0 ? 0 : errno;
  }

  int Reserve(FileHandle handle, uint64_t size) override {
    FileIdentity now;
    if (const int error = Identity(handle, now)) return error;
    // Only grows the file: one already at least size bytes is left alone. posix_fallocate returns
    // its error number rather than setting errno. For example, going from 100 to 4096 bytes
    // allocates 3996 bytes at offset 100.
    if (now.size >= size) return 0;
    return posix_fallocate(Fd(handle), static_cast<off_t>(now.size),
                           static_cast<off_t>(size - now.size));
  }

  int Identity(FileHandle handle, FileIdentity& out) override {
    struct stat st;
    if (fstat(Fd(handle), &st) != 0) return errno;
    out = FromStat(st);
    return 0;
  }

  int IdentityOfPath(const std::string& path, FileIdentity& out) override {
    struct stat st;
    // stat follows links, so a link to a regular file yields the identity of the file it points
    // to.
    if (stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return ENOENT;
    out = FromStat(st);
    return 0;
  }

  int Map(FileHandle handle, uint64_t offset, size_t length, char*& base) override {
    // MAP_SHARED makes stores reach the file; mmap needs offset to be a multiple of the page size
    // that MapGranularity returns.
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, Fd(handle),
                   static_cast<off_t>(offset));
    if (p == MAP_FAILED) return errno;
    base = static_cast<char*>(p);
    return 0;
  }

  void Unmap(char* base, size_t length) override { munmap(base, length); }

  void Prefault(char* at, size_t length) override {
#ifdef MADV_POPULATE_WRITE
    // The start is rounded down to its page, as madvise needs. With 4096-byte pages, at 0x10010
    // and length 100 give start 0x10000 and 116 bytes. The advice's failure is ignored, and hosts
    // without MADV_POPULATE_WRITE do nothing here.
    const uintptr_t page = MapGranularity();
    const uintptr_t start = reinterpret_cast<uintptr_t>(at) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(at) + length;
    (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)length;
#endif
  }

  int TouchViews(void (*body)(void*), void* context) override {
    CatchBusErrors();
    sigjmp_buf jump;
    // The outer guard is saved so that nested calls restore it on both exits. sigsetjmp saves no
    // signal mask, as SA_NODEFER leaves SIGBUS unblocked after the jump. The jump skips the rest
    // of body and its destructors, which is why body may only load and store.
    sigjmp_buf* const outer = tViewGuard;
    if (sigsetjmp(jump, 0) != 0) {
      tViewGuard = outer;
      return EFAULT;
    }
    tViewGuard = &jump;
    body(context);
    tViewGuard = outer;
    return 0;
  }

  size_t MapGranularity() override {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
  }

  int ListNames(const std::string& dir, std::vector<std::string>& names) override {
    // An empty name means the current directory. Names are appended to what the vector already
    // holds, and errno, reset before each readdir, is 0 at the normal end.
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "." : dir.c_str()));
    if (!d) return errno;
    for (;;) {
      errno = 0;
      const dirent* e = readdir(d.get());
      if (e == nullptr) return errno;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.emplace_back(e->d_name);
    }
  }

  int ListPlainFiles(const std::string& dir, std::vector<std::string>& names) override {
    // Unlike ListNames, an empty dir goes to opendir as is. fstatat with flags 0 follows links: a
    // link to a regular file is listed, a dangling one fails and is skipped, and one to a folder
    // is not regular.
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
    if (!d) return errno;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(d.get());
      if (entry == nullptr) return errno;
      if (entry->d_name[0] == '.') continue;  // hidden, and the "." and ".." entries
      struct stat st;
      if (fstatat(dirfd(d.get()), entry->d_name, &st, 0) != 0) continue;  // dangling link
      if (S_ISREG(st.st_mode)) names.emplace_back(entry->d_name);
    }
  }

  int EnterFolder(const std::string& dir, std::string& full) override {
    if (chdir(dir.c_str()) != 0) return errno;
    std::string name(4096, '\0');
    // The same growth as in the directory reader: 4096 bytes, then 8192 and so on while getcwd
    // answers ERANGE.
    while (getcwd(name.data(), name.size()) == nullptr) {
      if (errno != ERANGE) return errno;
      name.resize(name.size() * 2);
    }
    name.resize(std::strlen(name.c_str()));
    full = std::move(name);
    return 0;
  }

  PathKind KindOf(const std::string& path, bool followLinks) override {
    struct stat st;
    // Only lstat can report a link, so Link is answered only when links are not followed.
    if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
      return PathKind::Nothing;
    if (S_ISLNK(st.st_mode)) return PathKind::Link;
    if (S_ISDIR(st.st_mode))
      return st.st_uid == geteuid() ? PathKind::Folder : PathKind::ForeignFolder;
    return PathKind::File;
  }

  int MakeFolder(const std::string& path, bool ownerOnly) override {
    // Either mode is further reduced by the process's umask.
    return mkdir(path.c_str(), ownerOnly ? 0700 : 0777) == 0 ? 0 : errno;
  }
};

}  // namespace

FileSystem& HostFileSystem() {
  static PosixFileSystem fs;
  return fs;
}
