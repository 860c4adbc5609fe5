// Exclusive locks on folders: while a run (the processing run, the
// unpacking) works in a folder, no other run works there, of this program
// or of another copy, by this operator or by another on a shared folder.
// The lock is the operating system's own on the lock file kFolderLockFile
// in the folder, so it ends with the process that holds it, however that
// ends: a killed run leaves no stale lock. Taking it never waits: a folder
// locked elsewhere raises FolderBusyError "The folder <dir> is being
// processed by another run." at once; a lock file that cannot be made or
// locked, or a file of that name that is not a lock file (it holds bytes),
// raises InOutError naming it. The lock file is never listed by FileList
// (POSIX: its name starts with "."; Windows: it is marked hidden) and is
// removed when the lock is let go. HostFolderLocks() lives for the program.
#pragma once

#include <memory>
#include <string>

#include "platform/error.h"

inline constexpr char kFolderLockFile[] = ".kvoter.lock";

class FolderBusyError : public InOutError {
 public:
  using InOutError::InOutError;
};

// A lock held; destroying it lets the folder go.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

class FolderLocks {
 public:
  virtual ~FolderLocks() = default;
  virtual std::unique_ptr<FolderLock> Lock(const std::string& dir) = 0;
};

// POSIX: an fcntl write lock of the open file description on the whole
// lock file (which network file systems pass on to the server), the file
// made with mode 0666 whatever the umask, so that any operator who may work
// in the folder can open it for writing and lock it. Windows: the lock file
// opened with no sharing.
FolderLocks& HostFolderLocks();

// The messages: a folder locked elsewhere; a file of the lock file's name
// that holds bytes (never made by this program, so never removed by it); a
// lock file the host would not open or lock (`error` an errno value).
std::string FolderBusyMessage(const std::string& dir);
std::string NotALockFileMessage(const std::string& path);
std::string CannotLockMessage(const std::string& path, int error);
