/*
 * Lists a directory's plain files through a FileSystem and keeps them sorted by FileNameLess.
 * SetDirectory and Update both enter the directory first, which yields its full name, and then
 * read the names. A nonzero error code from either step is raised as InOutError before items_ or
 * directory_ change.
 */
#include "platform/file_list.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/error.h"
#include "platform/host_names.h"

namespace {

unsigned char FoldCase(char c) { return static_cast<unsigned char>(AsciiLower(c)); }

[[noreturn]] void RaiseDirectoryError(const std::string& dir, int error) {
  throw InOutError("Cannot open directory " + HostNameForDisplay(dir) + ": " + ErrorText(error));
}

}  // namespace

bool FileNameLess(const std::string& a, const std::string& b) {
  const auto folded = [](char x, char y) { return FoldCase(x) < FoldCase(y); };
  // Folded order decides first; only names that are equal apart from case fall through to the byte
  // comparison, so "A.DBF" (0x41) comes before "a.dbf" (0x61).
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

FileList::FileList(FileSystem& fs) : fs_(fs) {}

void FileList::SetDirectory(const std::string& dir) {
  const std::string full = Enter(std::string(WithoutTrailingSeparators(dir)));
  // The folder is still entered when it is unchanged; only the re-read is skipped.
  if (!directory_.empty() && SameDirectory(full, directory_)) return;
  items_ = Read(full);
  directory_ = full;
}

void FileList::Update() {
  // With no directory set yet, "." enters the current one.
  const std::string full = Enter(directory_.empty() ? std::string(".") : directory_);
  items_ = Read(full);
  directory_ = full;
}

void FileList::Clear() { items_.clear(); }

std::string FileList::Enter(const std::string& dir) {
  std::string full;
  if (const int error = fs_.EnterFolder(dir, full)) RaiseDirectoryError(dir, error);
  return full;
}

std::vector<std::string> FileList::Read(const std::string& dir) {
  std::vector<std::string> names;
  if (const int error = fs_.ListPlainFiles(dir, names)) RaiseDirectoryError(dir, error);
  std::sort(names.begin(), names.end(), FileNameLess);
  return names;
}
