// The host's file services behind one interface, so that every file the
// system touches (its text files, the dBASE tables, the registers it
// uploads, the dump it deletes, the folders it enters, lists or prepares)
// goes through one layer that tests can replace by a failing fake (built on
// FileSystemWrapper).
// Names are the system's 1251 bytes; the host's implementation converts them
// where the host needs another form. Each call returns 0 or an error number
// (errno values on every host; ErrorText makes the reason's text) and never
// raises: the callers raise the error of their own layer, naming the file.
// HostFileSystem() lives for the whole program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The separator the host's paths are joined with.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Which file a path names and how large it is, so that a table kept open
// notices a change made behind its back.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Whether two identities are of one file object (device and inode), whatever
// its size and time then.
inline bool SameFileObject(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

// What a path names.
enum class PathKind {
  Nothing,
  File,
  Folder,
  Link,          // a symbolic link, or on Windows any reparse point (only
                 // when links are not followed)
  ForeignFolder  // a folder that belongs to another user
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whole files. A new empty file with a unique name in the directory of
  // `target`; the host's removes the temporaries of `target` a killed run
  // left.
  virtual int CreateTemporary(const std::string& target, FileHandle& handle, std::string& name) = 0;
  // Writes all `size` bytes or fails.
  virtual int Write(FileHandle handle, const char* data, size_t size) = 0;
  virtual int OpenForReading(const std::string& path, FileHandle& handle) = 0;
  // Up to `capacity` bytes; `got` is 0 at the end of the file.
  virtual int Read(FileHandle handle, char* data, size_t capacity, size_t& got) = 0;
  // Closes a file of any kind; the handle is gone either way.
  virtual int Close(FileHandle handle) = 0;
  // Replaces `to` by `from` in one step: `to` is whole before or after.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  // A file that only grows: opened (created when missing, only its owner
  // may use it where the host has owners) so that every Write goes to its
  // end, whatever other writers appended meanwhile.
  virtual int OpenForAppend(const std::string& path, FileHandle& handle) = 0;
  // What was written through the handle is on the disk when this returns,
  // not only in the host's caches (fsync, FlushFileBuffers).
  virtual int Flush(FileHandle handle) = 0;

  // Tables: an existing regular file opened for positioned access. Opened
  // for writing, it is held against other writers until closed: POSIX, an
  // fcntl write lock of this open file description on the whole file (so a
  // second open for writing conflicts, in this process too); Windows, shared
  // for reading only. EBUSY when another holds it so (an fcntl lock of any
  // kind; on Windows an open that forbids this one).
  virtual int OpenForUpdate(const std::string& path, bool write, FileHandle& handle) = 0;
  // Up to `size` bytes at `offset`; fewer only at the end of the file.
  virtual int ReadAt(FileHandle handle, uint64_t offset, char* data, size_t size, size_t& got) = 0;
  virtual int WriteAt(FileHandle handle, uint64_t offset, const char* data, size_t size) = 0;
  virtual int Truncate(FileHandle handle, uint64_t size) = 0;
  // Extends the file to `size` bytes with its space allocated, so that a
  // full disk shows here and never later through a mapping.
  virtual int Reserve(FileHandle handle, uint64_t size) = 0;
  virtual int Identity(FileHandle handle, FileIdentity& out) = 0;
  // ENOENT when nothing, or no regular file, is at the path.
  virtual int IdentityOfPath(const std::string& path, FileIdentity& out) = 0;
  // A shared read-write view of [offset, offset + length) of the file, which
  // must lie within the file; `offset` a multiple of MapGranularity().
  // Stores through it are in the file at once. Every view of a file is
  // unmapped before the file is truncated or closed.
  virtual int Map(FileHandle handle, uint64_t offset, size_t length, char*& base) = 0;
  virtual void Unmap(char* base, size_t length) = 0;
  // Asks for the pages of a view to be made ready for writing in one go.
  virtual void Prefault(char* at, size_t length) = 0;
  virtual size_t MapGranularity() = 0;
  // Runs body(context), which only loads and stores through views (nothing
  // allocated, locked or raised). Answers 0, or EFAULT when
  // it touched a page that is no longer in its file because another program
  // cut the file short: the body then stops there, where the host would
  // kill the process (SIGBUS on POSIX; Windows lets no one cut a file while
  // a view of it exists).
  virtual int TouchViews(void (*body)(void*), void* context) = 0;

  // Folders. All names in `dir` ("." and ".." left out), unsorted.
  virtual int ListNames(const std::string& dir, std::vector<std::string>& names) = 0;
  // The names of the plain visible files in `dir`, unsorted, as the window
  // lists them. POSIX: names starting with "." and anything that is not a
  // regular file (folders, dangling links, devices, links to folders) are
  // left out, a link to a regular file is listed. Windows: folders and files
  // marked hidden or system are left out; a name holding a character 1251
  // lacks is listed with "?" in its place; a folder without any entry lists
  // nothing.
  virtual int ListPlainFiles(const std::string& dir, std::vector<std::string>& names) = 0;
  // Makes `dir` the process's current folder; `full` is then its full name.
  virtual int EnterFolder(const std::string& dir, std::string& full) = 0;
  virtual PathKind KindOf(const std::string& path, bool followLinks) = 0;
  // One folder level; `ownerOnly`: only its owner may use it, where the
  // host has owners.
  virtual int MakeFolder(const std::string& path, bool ownerOnly) = 0;
};

// A file system that hands every call to `target`: a fake derived from it
// overrides only the calls it changes (a fault, a recording, a piece of
// memory standing in for a file) and leaves the rest to the target.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  FileSystem& Target() const { return target_; }

  int CreateTemporary(const std::string& target, FileHandle& handle, std::string& name) override {
    return target_.CreateTemporary(target, handle, name);
  }
  int Write(FileHandle handle, const char* data, size_t size) override {
    return target_.Write(handle, data, size);
  }
  int OpenForReading(const std::string& path, FileHandle& handle) override {
    return target_.OpenForReading(path, handle);
  }
  int Read(FileHandle handle, char* data, size_t capacity, size_t& got) override {
    return target_.Read(handle, data, capacity, got);
  }
  int Close(FileHandle handle) override { return target_.Close(handle); }
  int Rename(const std::string& from, const std::string& to) override {
    return target_.Rename(from, to);
  }
  int Remove(const std::string& path) override { return target_.Remove(path); }
  int OpenForAppend(const std::string& path, FileHandle& handle) override {
    return target_.OpenForAppend(path, handle);
  }
  int Flush(FileHandle handle) override { return target_.Flush(handle); }
  int OpenForUpdate(const std::string& path, bool write, FileHandle& handle) override {
    return target_.OpenForUpdate(path, write, handle);
  }
  int ReadAt(FileHandle handle, uint64_t offset, char* data, size_t size, size_t& got) override {
    return target_.ReadAt(handle, offset, data, size, got);
  }
  int WriteAt(FileHandle handle, uint64_t offset, const char* data, size_t size) override {
    return target_.WriteAt(handle, offset, data, size);
  }
  int Truncate(FileHandle handle, uint64_t size) override { return target_.Truncate(handle, size); }
  int Reserve(FileHandle handle, uint64_t size) override { return target_.Reserve(handle, size); }
  int Identity(FileHandle handle, FileIdentity& out) override {
    return target_.Identity(handle, out);
  }
  int IdentityOfPath(const std::string& path, FileIdentity& out) override {
    return target_.IdentityOfPath(path, out);
  }
  int Map(FileHandle handle, uint64_t offset, size_t length, char*& base) override {
    return target_.Map(handle, offset, length, base);
  }
  void Unmap(char* base, size_t length) override { target_.Unmap(base, length); }
  void Prefault(char* at, size_t length) override { target_.Prefault(at, length); }
  size_t MapGranularity() override { return target_.MapGranularity(); }
  int TouchViews(void (*body)(void*), void* context) override {
    return target_.TouchViews(body, context);
  }
  int ListNames(const std::string& dir, std::vector<std::string>& names) override {
    return target_.ListNames(dir, names);
  }
  int ListPlainFiles(const std::string& dir, std::vector<std::string>& names) override {
    return target_.ListPlainFiles(dir, names);
  }
  int EnterFolder(const std::string& dir, std::string& full) override {
    return target_.EnterFolder(dir, full);
  }
  PathKind KindOf(const std::string& path, bool followLinks) override {
    return target_.KindOf(path, followLinks);
  }
  int MakeFolder(const std::string& path, bool ownerOnly) override {
    return target_.MakeFolder(path, ownerOnly);
  }

 private:
  FileSystem& target_;
};

// The host's file system.
FileSystem& HostFileSystem();

// The reason of an error number, in English.
std::string ErrorText(int error);
