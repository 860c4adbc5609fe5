#include <windows.h>

#include "platform/bytes.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/windows_names.h"

namespace {

[[noreturn]] void CannotLock(const std::string& path, DWORD error) {
  throw InOutError(CannotLockMessage(path, ErrnoOfWindowsError(error)));
}

class WindowsFolderLock : public FolderLock {
 public:
  WindowsFolderLock(std::string path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}
  // Closed, then removed: a run that opened it in between holds it, and a
  // file held without sharing cannot be removed, so its lock stays whole.
  ~WindowsFolderLock() override {
    CloseHandle(handle_);
    DeleteFileW(WideName(path_).c_str());
  }

 private:
  std::string path_;
  HANDLE handle_;
};

class WindowsFolderLocks : public FolderLocks {
 public:
  std::unique_ptr<FolderLock> Lock(const std::string& dir) override {
    const std::string path = JoinPath(dir, kFolderLockFile);
    // No sharing: while it is open, every other open of it fails.
    const HANDLE h = CreateFileW(WideName(path).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        throw FolderBusyError(FolderBusyMessage(dir));
      CannotLock(path, error);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
      const DWORD error = GetLastError();
      CloseHandle(h);
      CannotLock(path, error);
    }
    if (info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) {
      CloseHandle(h);
      throw InOutError(NotALockFileMessage(path));
    }
    // An empty one left visible is hidden, so that no file list shows it.
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) {
      FILE_BASIC_INFO basic{};
      basic.FileAttributes =
          (info.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN;
      if (!SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        CannotLock(path, error);
      }
    }
    return std::make_unique<WindowsFolderLock>(path, h);
  }
};

}  // namespace

FolderLocks& HostFolderLocks() {
  static WindowsFolderLocks locks;
  return locks;
}
