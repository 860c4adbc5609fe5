/*
 * Turns the FileSystem's error-code calls for one table file and its mappings into calls that
 * throw DbError naming the path and the system's reason. DbFile keeps the FileSystem pointer, the
 * handle and the path. MappedRegion is a friend, so it reads the file's FileSystem and handle when
 * it maps and then keeps its own copy of the FileSystem pointer. Both types free their resource in
 * Release, which the destructor and move assignment call. A move leaves the source empty, so its
 * destructor frees nothing.
 */
#include "dbase/file_io.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "dbase/db_types.h"
#include "platform/host_names.h"

namespace {

// Builds "<what> <display path>: <reason>", for example "Cannot read table <path>: <reason>"; it
// never returns, so callers need no return after it.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw DbError(what + " " + HostNameForDisplay(path) + ": " + ErrorText(error));
}

}  // namespace

bool IdentityOfPath(FileSystem& files, const std::string& path, FileIdentity& out) {
  // Only a zero code counts as found; every error code becomes a plain false with no message.
  return files.IdentityOfPath(path, out) == 0;
}

DbFile::DbFile(FileSystem& files, const std::string& path, Mode mode) : fs_(&files), path_(path) {
  if (const int error = fs_->OpenForUpdate(path, mode == Mode::ReadWrite, handle_)) {
    handle_ = kNoFile;
    // EBUSY means another program holds the file, reported as TableInUseError with its own message
    // instead of the generic text from Fail.
    if (error == EBUSY)
      throw TableInUseError("Cannot open table " + HostNameForDisplay(path) +
                            ": it is in use by another program.");
    Fail("Cannot open table", path, error);
  }
}

DbFile::~DbFile() { Release(); }

void DbFile::Release() {
  // Resetting to kNoFile after closing makes a second Release, for example the destructor after a
  // move assignment, do nothing.
  if (handle_ != kNoFile) fs_->Close(handle_);
  handle_ = kNoFile;
}

// The handle is taken with exchange so the moved-from object holds kNoFile and closes nothing.
DbFile::DbFile(DbFile&& other) noexcept
    : fs_(other.fs_),
      handle_(std::exchange(other.handle_, kNoFile)),
      path_(std::move(other.path_)) {}

DbFile& DbFile::operator=(DbFile&& other) noexcept {
  // Without the self-move guard, Release would close the handle and the object would then take
  // back kNoFile.
  if (this != &other) {
    Release();
    fs_ = other.fs_;
    handle_ = std::exchange(other.handle_, kNoFile);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileIdentity DbFile::Identity() const {
  FileIdentity id;
  if (const int error = fs_->Identity(handle_, id)) Fail("Cannot examine table", path_, error);
  return id;
}

// The count returned may be smaller than n only at end of file; only a nonzero error code raises.
size_t DbFile::ReadAt(uint64_t offset, void* data, size_t n) const {
  size_t got = 0;
  if (const int error = fs_->ReadAt(handle_, offset, static_cast<char*>(data), n, got))
    Fail("Cannot read table", path_, error);
  return got;
}

void DbFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  if (const int error = fs_->WriteAt(handle_, offset, static_cast<const char*>(data), n))
    Fail("Cannot write table", path_, error);
}

void DbFile::Truncate(uint64_t size) {
  if (const int error = fs_->Truncate(handle_, size)) Fail("Cannot truncate table", path_, error);
}

void DbFile::Reserve(uint64_t size) {
  if (const int error = fs_->Reserve(handle_, size)) Fail("Cannot extend table", path_, error);
}

MappedRegion::MappedRegion(const DbFile& file, uint64_t offset, size_t length)
    : fs_(file.fs_), offset_(offset), length_(length) {
  if (const int error = fs_->Map(file.handle_, offset, length, base_)) {
    base_ = nullptr;
    Fail("Cannot map table", file.path_, error);
  }
}

MappedRegion::~MappedRegion() { Release(); }

void MappedRegion::Release() {
  // Unmap gets length_, the length given to Map, so a moved region must carry length_ along with
  // base_.
  if (base_ != nullptr) fs_->Unmap(base_, length_);
  base_ = nullptr;
}

MappedRegion::MappedRegion(MappedRegion&& other) noexcept
    : fs_(other.fs_),
      base_(std::exchange(other.base_, nullptr)),
      offset_(other.offset_),
      length_(other.length_) {}

MappedRegion& MappedRegion::operator=(MappedRegion&& other) noexcept {
  if (this != &other) {
    Release();
    fs_ = other.fs_;
    base_ = std::exchange(other.base_, nullptr);
    offset_ = other.offset_;
    length_ = other.length_;
  }
  return *this;
}

void MappedRegion::Prefault(uint64_t offset, size_t n) const {
  // Clamps the request to the mapped range: a region at offset_ 4096 with length 8192 and a
  // request at 0 for 6000 bytes gives start 4096 and end 6000, so 1904 bytes from At(4096). An
  // empty overlap or an unmapped region does nothing.
  const uint64_t start = std::max(offset, offset_);
  const uint64_t end = std::min<uint64_t>(offset + n, offset_ + length_);
  if (base_ == nullptr || end <= start) return;
  fs_->Prefault(At(start), static_cast<size_t>(end - start));
}

size_t MappedRegion::Granularity(const DbFile& file) { return file.fs_->MapGranularity(); }
