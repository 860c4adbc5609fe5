/*
 * Implements the FileSystem interface on Win32, passing names through WideName and NarrowName and
 * turning Windows error codes into errno values with ErrnoOfWindowsError, so callers test the same
 * numbers on every host. A temporary is made hidden in its target's folder under a random unique
 * part and written; Rename then unhides it and moves it over the target in one step.
 * CreateTemporary first removes hidden leftovers of the same target. Positional reads and writes
 * pass their offset in an OVERLAPPED on an ordinary handle, and every transfer is cut into calls
 * of at most kMaxChunk bytes, since one call counts its bytes in a DWORD.
 */
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

#include "platform/file_system.h"
#include "platform/temporary_names.h"
#include "platform/windows_names.h"

namespace {

// The share mode for opens that must not stop other handles from reading, writing, renaming or
// removing the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// 1u << 30 is 1 GiB, so a 3 GiB transfer takes three calls.
constexpr DWORD kMaxChunk = 1u << 30;  // one ReadFile or WriteFile at most

// Converts between the program's opaque FileHandle and the Win32 HANDLE it carries; nothing is
// opened or closed.
HANDLE Handle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
FileHandle Of(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// Reads GetLastError, so it must run before any other Win32 call that could overwrite it.
int LastError() { return ErrnoOfWindowsError(GetLastError()); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Every entry of a folder but "." and "..", with its attributes. A folder
// without any entry (FindFirstFile finds no file) is an error unless
// `noEntryIsEmpty`.
template <typename Visit>
int ForEachEntry(const std::string& dir, Visit visit, bool noEntryIsEmpty = false) {
  std::string pattern = dir.empty() ? std::string(".") : dir;
  if (!IsSeparator(pattern.back())) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(WideName(pattern).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // ERROR_FILE_NOT_FOUND from the first search means nothing matched; with noEntryIsEmpty that
    // is an empty folder, otherwise it is returned as ENOENT.
    if (noEntryIsEmpty && GetLastError() == ERROR_FILE_NOT_FOUND) return 0;
    return LastError();
  }
  int error = 0;
  do {
    const std::wstring_view name(found.cFileName);
    // In a do-while, continue jumps to the FindNextFileW test, so skipping "." and ".." still
    // advances the search.
    if (name == L"." || name == L"..") continue;
    visit(NarrowName(name), found.dwFileAttributes);
  } while (FindNextFileW(search, &found));
  // The loop stops when FindNextFileW fails; only ERROR_NO_MORE_FILES means the listing ended
  // normally, and any other code is returned after the search handle is closed.
  if (GetLastError() != ERROR_NO_MORE_FILES) error = LastError();
  FindClose(search);
  return error;
}

// Temporaries of the target left by a run that was killed before its
// rename; the next run removes them instead of letting them pile up.
void RemoveStaleTemporaries(const std::string& directory, const std::string& base) {
  // Errors of listing, attribute change and deletion are all ignored, so a leftover that cannot be
  // removed stays and does not stop the new temporary.
  ForEachEntry(directory, [&](const std::string& name, DWORD attributes) {
    if (!IsTemporaryOf(name, base) || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    const std::wstring path = WideName(directory + name);
    // Hidden and read-only marks are cleared first, since DeleteFileW refuses a read-only file.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  });
}

std::string UniquePart() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Seeded once from random_device on first use and shared by every later call.
  static std::mt19937 random{std::random_device()()};
  std::string part;
  for (size_t i = 0; i < kTemporaryUniqueLength; ++i)
    part += kLetters[random() % (sizeof kLetters - 1)];
  return part;
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  // The 64-bit offset is split into halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1; every
  // other member stays zero.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

FileIdentity FromInformation(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity id;
  id.device = info.dwVolumeSerialNumber;
  // Volume serial and 64-bit file index together identify the file the way device and inode do on
  // POSIX.
  id.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const uint64_t ticks = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                         info.ftLastWriteTime.dwLowDateTime;
  // Hundreds of nanoseconds since 1601, counted from 1970 so that the
  // nanoseconds fit.
  constexpr uint64_t k1970 = 116444736000000000;
  // Example: a write time exactly at 1970 gives ticks equal to k1970 and modifiedNs 0; one second
  // later adds 10,000,000 ticks, that is 1,000,000,000 ns.
  id.modifiedNs = (static_cast<int64_t>(ticks) - static_cast<int64_t>(k1970)) * 100;
  return id;
}

class WindowsFileSystem : public FileSystem {
 public:
  int CreateTemporary(const std::string& target, FileHandle& handle, std::string& name) override {
    // Example: "C:\data\list.dbf" gives directory "C:\data\" with its separator kept, since names
    // are joined to it by plain concatenation, and base "list.dbf"; a bare "list.dbf" gives an
    // empty directory, the current folder.
    const auto cut = target.find_last_of("/\\");
    const std::string directory = cut == std::string::npos ? "" : target.substr(0, cut + 1);
    const std::string base = cut == std::string::npos ? target : target.substr(cut + 1);
    RemoveStaleTemporaries(directory, base);
    for (int attempt = 0;; ++attempt) {
      const std::string candidate = TemporaryName(directory, base, UniquePart());
      // Hidden while it is written, so that no file list shows it; others
      // may read it meanwhile, never write, rename or remove it. Its size
      // is read back when its space is reserved ahead.
      const HANDLE h =
          CreateFileW(WideName(candidate).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
      // handle and name are set only on success; on failure the caller's values are left as they
      // were.
      if (h != INVALID_HANDLE_VALUE) {
        handle = Of(h);
        name = candidate;
        return 0;
      }
      // CREATE_NEW fails with ERROR_FILE_EXISTS when the random name is taken, and the loop then
      // draws another; it gives up after attempt 100, that is 101 tries, and any other error ends
      // it at once.
      if (GetLastError() != ERROR_FILE_EXISTS || attempt >= 100) return LastError();
    }
  }

  int Write(FileHandle handle, const char* data, size_t size) override {
    while (size > 0) {
      DWORD done = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, kMaxChunk));
      if (!WriteFile(Handle(handle), data, chunk, &done, nullptr)) return LastError();
      // A call that wrote nothing would loop forever, so it is reported as EIO; otherwise data and
      // size advance by what was written, since WriteFile may write less than asked.
      if (done == 0) return EIO;
      data += done;
      size -= done;
    }
    return 0;
  }

  int OpenForReading(const std::string& path, FileHandle& handle) override {
    return Open(path, GENERIC_READ, handle);
  }

  // Append access alone: the system writes each WriteFile at the end.
  int OpenForAppend(const std::string& path, FileHandle& handle) override {
    const std::wstring wide = WideName(path);
    // Opening a folder would otherwise fail as a denial; callers get EISDIR instead.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return EISDIR;
    // OPEN_ALWAYS creates a missing file. The share mode lets other handles read and write
    // meanwhile, but not delete or rename.
    const HANDLE h = CreateFileW(
        wide.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    handle = Of(h);
    return 0;
  }

  int Flush(FileHandle handle) override {
    return FlushFileBuffers(Handle(handle)) ? 0 : LastError();
  }

  // One ReadFile only: got may be less than capacity, and it is 0 at the end of the file, so
  // callers loop themselves.
  int Read(FileHandle handle, char* data, size_t capacity, size_t& got) override {
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(capacity, kMaxChunk));
    // ERROR_HANDLE_EOF counts as the end, not as an error: 0 is returned with got as read.
    if (!ReadFile(Handle(handle), data, chunk, &done, nullptr) &&
        GetLastError() != ERROR_HANDLE_EOF)
      return LastError();
    got = done;
    return 0;
  }

  int Close(FileHandle handle) override { return CloseHandle(Handle(handle)) ? 0 : LastError(); }

  int Rename(const std::string& from, const std::string& to) override {
    const std::wstring source = WideName(from);
    const DWORD attributes = GetFileAttributesW(source.c_str());
    // A temporary from CreateTemporary is hidden; it is unhidden before the move so that the
    // target does not keep the hidden mark.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN))
      SetFileAttributesW(source.c_str(), attributes & ~FILE_ATTRIBUTE_HIDDEN);
    // Within one folder, so one step; never a copy, which could leave half.
    if (MoveFileExW(source.c_str(), WideName(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const int error = LastError();
    // On failure the source gets its old attributes back, so a temporary that stays behind stays
    // hidden.
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(source.c_str(), attributes);
    return error;
  }

  int Remove(const std::string& path) override {
    return DeleteFileW(WideName(path).c_str()) ? 0 : LastError();
  }

  int OpenForUpdate(const std::string& path, bool write, FileHandle& handle) override {
    // Written: others may read it meanwhile, never write it. A table another
    // program holds so that this open is refused is in use (EBUSY).
    if (write) return Open(path, GENERIC_READ | GENERIC_WRITE, handle, FILE_SHARE_READ, EBUSY);
    // Reading allows every share mode, but it still fails with EBUSY when another holder's share
    // mode excludes readers.
    return Open(path, GENERIC_READ, handle, kShareAll, EBUSY);
  }

  int ReadAt(FileHandle handle, uint64_t offset, char* data, size_t size, size_t& got) override {
    // Loops until size bytes are read or the file ends, so got below size means the end: 100 bytes
    // asked at offset 950 of a 1000-byte file give got 50.
    got = 0;
    while (got < size) {
      OVERLAPPED at = At(offset + got);
      DWORD done = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - got, kMaxChunk));
      if (!ReadFile(Handle(handle), data + got, chunk, &done, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return LastError();
      }
      if (done == 0) break;
      got += done;
    }
    return 0;
  }

  int WriteAt(FileHandle handle, uint64_t offset, const char* data, size_t size) override {
    size_t written = 0;
    while (written < size) {
      // Each chunk's offset advances by what was already written, since the handle's own file
      // position is not used.
      OVERLAPPED at = At(offset + written);
      DWORD done = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - written, kMaxChunk));
      if (!WriteFile(Handle(handle), data + written, chunk, &done, &at)) return LastError();
      if (done == 0) return EIO;
      written += done;
    }
    return 0;
  }

  int Truncate(FileHandle handle, uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    // Moves the end of file either way: a larger size extends the file, a smaller one cuts it.
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(Handle(handle), FileEndOfFileInfo, &end, sizeof end)
               ? 0
               : LastError();
  }

  int Reserve(FileHandle handle, uint64_t size) override {
    FileIdentity now;
    if (const int error = Identity(handle, now)) return error;
    // Never shrinks: a 4096-byte file asked to reserve 100 is left as it is.
    if (now.size >= size) return 0;
    // The space first, so that a full disk shows here.
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(Handle(handle), FileAllocationInfo, &allocation,
                                    sizeof allocation)) {
      // Only a full disk is reported here; any other failure of the allocation is left to
      // Truncate, which sets the size and reports its own error.
      const DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        return ErrnoOfWindowsError(error);
    }
    return Truncate(handle, size);
  }

  int Identity(FileHandle handle, FileIdentity& out) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Handle(handle), &info)) return LastError();
    out = FromInformation(info);
    return 0;
  }

  int IdentityOfPath(const std::string& path, FileIdentity& out) override {
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, so that it is found and then refused
    // below. Only attribute access is asked with every share mode, so files others hold open are
    // not disturbed.
    const HANDLE h = CreateFileW(WideName(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info);
    const int error = known ? 0 : LastError();
    // The handle is closed before either outcome returns.
    CloseHandle(h);
    if (!known) return error;
    // A folder counts as no file: ENOENT.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ENOENT;
    out = FromInformation(info);
    return 0;
  }

  int Map(FileHandle handle, uint64_t offset, size_t length, char*& base) override {
    // The mapping object reaches to offset + length so that the view fits; a read-write mapping
    // grows a shorter file to that size.
    const uint64_t end = offset + length;
    const HANDLE mapping =
        CreateFileMappingW(Handle(handle), nullptr, PAGE_READWRITE, static_cast<DWORD>(end >> 32),
                           static_cast<DWORD>(end), nullptr);
    if (mapping == nullptr) return LastError();
    void* view =
        MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, static_cast<DWORD>(offset >> 32),
                      static_cast<DWORD>(offset), length);
    // The error is read before CloseHandle so that its last error is not overwritten.
    const int error = view == nullptr ? LastError() : 0;
    CloseHandle(mapping);  // the view keeps the mapping
    if (view == nullptr) return error;
    base = static_cast<char*>(view);
    return 0;
  }

  // The length is unused: UnmapViewOfFile frees the whole view from its base.
  void Unmap(char* base, size_t) override { UnmapViewOfFile(base); }

  void Prefault(char*, size_t) override {}

  // No one may cut a file while a view of it exists (the call fails with
  // ERROR_USER_MAPPED_FILE), so a view never loses its pages.
  int TouchViews(void (*body)(void*), void* context) override {
    // The body runs once, directly, and the result is 0 in every case.
    body(context);
    return 0;
  }

  size_t MapGranularity() override {
    // Asked of the system once, on the first call; view offsets must be multiples of it.
    static const size_t granularity = [] {
      SYSTEM_INFO info;
      GetSystemInfo(&info);
      return static_cast<size_t>(info.dwAllocationGranularity);
    }();
    return granularity;
  }

  int ListNames(const std::string& dir, std::vector<std::string>& names) override {
    // Lists every entry, folders and hidden files included; a search that matches nothing is an
    // error here.
    return ForEachEntry(dir, [&](const std::string& name, DWORD) { names.push_back(name); });
  }

  int ListPlainFiles(const std::string& dir, std::vector<std::string>& names) override {
    // Folders, hidden files (such as temporaries being written) and system files are left out; a
    // search that matches nothing gives an empty list.
    constexpr DWORD kLeftOut =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return ForEachEntry(
        dir,
        [&](const std::string& name, DWORD attributes) {
          if (!(attributes & kLeftOut)) names.push_back(name);
        },
        true);
  }

  int EnterFolder(const std::string& dir, std::string& full) override {
    // Changes the current folder of the whole process, then reads back its full name.
    if (!SetCurrentDirectoryW(WideName(dir).c_str())) return LastError();
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(name.size()), name.data());
      if (n == 0) return LastError();
      // GetCurrentDirectoryW returns the length without the null when the name fits, and otherwise
      // the size needed with the null. A 300-character folder first returns 301 from the 260-wide
      // buffer; the buffer grows to 301, and the second call returns 300.
      if (n < name.size()) {
        name.resize(n);
        full = NarrowName(name);
        return 0;
      }
      name.resize(n);
    }
  }

  PathKind KindOf(const std::string& path, bool followLinks) override {
    const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
    // A name whose attributes cannot be read counts as nothing there, whatever the error.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Nothing;
    // A reparse point counts as Link only when links are not followed; otherwise its kind comes
    // from the same attributes.
    if (!followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return PathKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
  }

  // The flag is ignored; an existing folder fails as EEXIST.
  int MakeFolder(const std::string& path, bool) override {
    return CreateDirectoryW(WideName(path).c_str(), nullptr) ? 0 : LastError();
  }

 private:
  // `inUse`: the error number of a sharing or lock violation.
  static int Open(const std::string& path, DWORD access, FileHandle& handle,
                  DWORD share = kShareAll, int inUse = EACCES) {
    const std::wstring wide = WideName(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return EISDIR;
    // OPEN_EXISTING: a missing file fails as ENOENT and is never created.
    const HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // Sharing and lock violations are singled out before mapping, since ErrnoOfWindowsError
      // would turn both into EACCES.
      if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return inUse;
      return ErrnoOfWindowsError(error);
    }
    handle = Of(h);
    return 0;
  }
};

}  // namespace

int ErrnoOfWindowsError(unsigned long error) {
  // Each listed code maps to the nearest errno value; any other code becomes EIO.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    // ERROR_USER_MAPPED_FILE, from cutting a file that has a view, is reported as a denial.
    case ERROR_USER_MAPPED_FILE:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

FileSystem& HostFileSystem() {
  // Built on the first call and shared by every caller for the rest of the program.
  static WindowsFileSystem fs;
  return fs;
}
