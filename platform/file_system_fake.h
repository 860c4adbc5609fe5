// A FileSystem for tests that fails on purpose where the host's file system
// cannot be made to: after part of a file is written, at the close, at the
// rename, at the creation of the temporary, at a read, at a table's
// positioned write or at its growth (a full disk), at the flush to disk. Everything else goes to
// the host's file system (FileSystemWrapper), so the bytes written before the fault are on disk.
// A fault applies to every target whose path ends with `target_suffix`
// (all targets when it is empty).
#pragma once

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

class FailingFileSystem : public FileSystemWrapper {
 public:
  FailingFileSystem() : FileSystemWrapper(HostFileSystem()) {}

  enum class FailAt { Nothing, Create, Write, Close, Rename, Read, WriteAt, Reserve, Flush };

  FailAt fail_at = FailAt::Nothing;
  size_t fail_after_bytes = 0;  // for FailAt::Write and FailAt::Read
  std::string target_suffix;
  int faults = 0;  // how many faults were injected

  int CreateTemporary(const std::string& target, FileHandle& handle, std::string& name) override {
    if (Applies(target, FailAt::Create)) return Fault(EACCES);
    const int error = Target().CreateTemporary(target, handle, name);
    if (error == 0) Track(handle, target);
    return error;
  }

  int Write(FileHandle handle, const char* data, size_t size) override {
    size_t& written = written_[handle];
    if (Applies(targets_[handle], FailAt::Write) && written + size > fail_after_bytes) {
      const size_t part = fail_after_bytes > written ? fail_after_bytes - written : 0;
      Target().Write(handle, data, part);
      written += part;
      return Fault(ENOSPC);
    }
    written += size;
    return Target().Write(handle, data, size);
  }

  int Close(FileHandle handle) override {
    const int error = Target().Close(handle);
    if (Applies(targets_[handle], FailAt::Close)) return Fault(EIO);
    return error;
  }

  int Rename(const std::string& from, const std::string& to) override {
    if (Applies(to, FailAt::Rename)) return Fault(EXDEV);
    return Target().Rename(from, to);
  }

  int OpenForAppend(const std::string& path, FileHandle& handle) override {
    if (Applies(path, FailAt::Create)) return Fault(EACCES);
    const int error = Target().OpenForAppend(path, handle);
    if (error == 0) Track(handle, path);
    return error;
  }

  int Flush(FileHandle handle) override {
    if (Applies(targets_[handle], FailAt::Flush)) return Fault(EIO);
    return Target().Flush(handle);
  }

  int OpenForReading(const std::string& path, FileHandle& handle) override {
    const int error = Target().OpenForReading(path, handle);
    if (error == 0) Track(handle, path);
    return error;
  }

  int Read(FileHandle handle, char* data, size_t capacity, size_t& got) override {
    size_t& read = written_[handle];
    if (Applies(targets_[handle], FailAt::Read) && read >= fail_after_bytes) return Fault(EIO);
    if (Applies(targets_[handle], FailAt::Read))
      capacity = std::min(capacity, fail_after_bytes - read);
    const int error = Target().Read(handle, data, capacity, got);
    read += got;
    return error;
  }

  int OpenForUpdate(const std::string& path, bool write, FileHandle& handle) override {
    const int error = Target().OpenForUpdate(path, write, handle);
    if (error == 0) Track(handle, path);
    return error;
  }
  int WriteAt(FileHandle handle, uint64_t offset, const char* data, size_t size) override {
    if (Applies(targets_[handle], FailAt::WriteAt)) return Fault(EIO);
    return Target().WriteAt(handle, offset, data, size);
  }
  int Reserve(FileHandle handle, uint64_t size) override {
    if (Applies(targets_[handle], FailAt::Reserve)) return Fault(ENOSPC);
    return Target().Reserve(handle, size);
  }

 private:
  void Track(FileHandle handle, const std::string& path) {
    targets_[handle] = path;
    written_[handle] = 0;
  }
  bool Applies(const std::string& target, FailAt where) const {
    if (fail_at != where) return false;
    return target.size() >= target_suffix.size() &&
           target.compare(target.size() - target_suffix.size(), target_suffix.size(),
                          target_suffix) == 0;
  }
  int Fault(int error) {
    ++faults;
    return error;
  }

  std::map<FileHandle, std::string> targets_;
  std::map<FileHandle, size_t> written_;  // bytes written to or read from each handle
};
