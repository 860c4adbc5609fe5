// The host's file services behind one interface, so that every file the
// system touches (its text files, the dBASE tables, the folders it lists or
// prepares) goes through one layer that tests can replace by a failing fake.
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
  virtual PathKind KindOf(const std::string& path, bool followLinks) = 0;
  // One folder level; `ownerOnly`: only its owner may use it, where the
  // host has owners.
  virtual int MakeFolder(const std::string& path, bool ownerOnly) = 0;
};

// The host's file system.
FileSystem& HostFileSystem();

// The reason of an error number, in English.
std::string ErrorText(int error);
