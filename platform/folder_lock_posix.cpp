#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bytes.h"
#include "platform/folder_lock.h"

namespace {

// Another process that opened the lock file just before its holder removed
// it finds, once it has the lock, that the path names another file (or
// none) and starts again; so many changes in a row are other runs at work.
constexpr int kAttempts = 100;

[[noreturn]] void CannotLock(const std::string& path, int error) {
  throw InOutError(CannotLockMessage(path, error));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// True when another holds a lock on the file at `path`, seen through a
// descriptor opened for reading (a lock file this operator may not write).
bool LockedElsewhere(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return false;
  struct flock probe = WholeFile(F_WRLCK);
  const bool locked = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return locked;
}

class PosixFolderLock : public FolderLock {
 public:
  PosixFolderLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  // Removed while still locked, so that no one locks the file on its way
  // out; one that someone put in its place is left alone.
  ~PosixFolderLock() override {
    struct stat held, named;
    if (fstat(fd_, &held) == 0 && lstat(path_.c_str(), &named) == 0 && SameFile(held, named))
      unlink(path_.c_str());
    close(fd_);
  }

 private:
  std::string path_;
  int fd_;
};

class PosixFolderLocks : public FolderLocks {
 public:
  std::unique_ptr<FolderLock> Lock(const std::string& dir) override {
    const std::string path = JoinPath(dir, kFolderLockFile);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
      if (fd < 0 && errno == ENOENT) {
        fd =
            open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        // Whoever made it, every operator of a shared folder must be able
        // to open it for writing: an fcntl write lock needs that.
        if (fd >= 0) fchmod(fd, 0666);
      }
      if (fd < 0) {
        const int error = errno;
        if (error == EACCES && LockedElsewhere(path)) throw FolderBusyError(FolderBusyMessage(dir));
        CannotLock(path, error);
      }
      struct flock lock = WholeFile(F_WRLCK);
      if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        close(fd);
        if (error == EAGAIN || error == EACCES) throw FolderBusyError(FolderBusyMessage(dir));
        CannotLock(path, error);
      }
      struct stat held, named;
      if (fstat(fd, &held) != 0 || lstat(path.c_str(), &named) != 0 || !SameFile(held, named)) {
        close(fd);  // removed or replaced by its last holder: the lock is on a file gone
        continue;
      }
      if (!S_ISREG(held.st_mode) || held.st_size != 0) {
        close(fd);
        throw InOutError(NotALockFileMessage(path));
      }
      return std::make_unique<PosixFolderLock>(path, fd);
    }
    throw FolderBusyError(FolderBusyMessage(dir));
  }
};

}  // namespace

FolderLocks& HostFolderLocks() {
  static PosixFolderLocks locks;
  return locks;
}
