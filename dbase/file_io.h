// The engine's files: positioned reads and writes on one open table, shared
// mappings of parts of it, and the identity of a file by path (device,
// inode, size, modification time) so that a table kept open notices a change
// made behind its back. Every call goes through the FileSystem the file was
// opened with (the database's: the host's, or a test's failing one).
// Failures raise DbError naming the path and the system's reason; a table
// opened for writing is held against other writers (FileSystem's
// OpenForUpdate), and one another program holds raises "Cannot open table
// <path>: it is in use by another program." A DbFile owns its handle and a
// MappedRegion its view; both are move-only, and every region of a file
// goes before the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/file_system.h"

// False when nothing (or no regular file) is at the path.
bool IdentityOfPath(FileSystem& files, const std::string& path, FileIdentity& out);

// Runs `body`, which only loads and stores through MappedRegions (nothing
// allocated, locked or raised); false when another program cut a file under
// one of them, the body then stopped where it was (FileSystem::TouchViews).
template <typename Body>
bool TouchViews(FileSystem& files, Body&& body) {
  using Callable = std::remove_reference_t<Body>;
  return files.TouchViews([](void* c) { (*static_cast<Callable*>(c))(); }, &body) == 0;
}

class DbFile {
 public:
  enum class Mode { Read, ReadWrite };
  DbFile() = default;
  DbFile(FileSystem& files, const std::string& path, Mode mode);  // raises when it cannot open
  ~DbFile();
  DbFile(DbFile&& other) noexcept;
  DbFile& operator=(DbFile&& other) noexcept;
  DbFile(const DbFile&) = delete;
  DbFile& operator=(const DbFile&) = delete;

  bool IsOpen() const { return handle_ != kNoFile; }
  const std::string& Path() const { return path_; }
  FileSystem& Files() const { return *fs_; }
  FileIdentity Identity() const;
  // Reads up to n bytes at offset; answers how many (fewer only at the end).
  size_t ReadAt(uint64_t offset, void* data, size_t n) const;
  void WriteAt(uint64_t offset, const void* data, size_t n);
  void Truncate(uint64_t size);
  // Extends the file to `size` bytes with its blocks allocated, so that a
  // full disk is an error here and never a fault when a mapping is written.
  void Reserve(uint64_t size);

 private:
  friend class MappedRegion;
  void Release();

  FileSystem* fs_ = nullptr;
  FileHandle handle_ = kNoFile;
  std::string path_;
};

// A shared read-write mapping of part of a DbFile, which must lie within the
// file; writes through it are in the file (the system's cache) at once.
// Unmapped when destroyed.
class MappedRegion {
 public:
  MappedRegion() = default;
  // `offset` a multiple of Granularity().
  MappedRegion(const DbFile& file, uint64_t offset, size_t length);
  ~MappedRegion();
  MappedRegion(MappedRegion&& other) noexcept;
  MappedRegion& operator=(MappedRegion&& other) noexcept;
  MappedRegion(const MappedRegion&) = delete;
  MappedRegion& operator=(const MappedRegion&) = delete;

  bool Covers(uint64_t offset, size_t n) const {
    return base_ != nullptr && offset >= offset_ && offset + n <= offset_ + length_;
  }
  char* At(uint64_t offset) const { return base_ + (offset - offset_); }
  // Sets up the pages of [offset, offset + n) for writing in one go instead
  // of one fault per page; only a hint.
  void Prefault(uint64_t offset, size_t n) const;
  // The step at which mappings of `file` may start.
  static size_t Granularity(const DbFile& file);

 private:
  void Release();

  FileSystem* fs_ = nullptr;
  char* base_ = nullptr;
  uint64_t offset_ = 0;
  size_t length_ = 0;
};
