#include "platform/file_list.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/error.h"
#include "platform/host_names.h"

namespace {

unsigned char FoldCase(char c) { return static_cast<unsigned char>(AsciiLower(c)); }

}  // namespace

bool FileNameLess(const std::string& a, const std::string& b) {
  const auto folded = [](char x, char y) { return FoldCase(x) < FoldCase(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

FileList::FileList(DirectoryReader& reader) : reader_(reader) {}

void FileList::SetDirectory(const std::string& dir) {
  const std::string full = reader_.Enter(std::string(WithoutTrailingSeparators(dir)));
  if (!directory_.empty() && SameDirectory(full, directory_)) return;
  items_ = Read(full);
  directory_ = full;
}

void FileList::Update() {
  const std::string full = reader_.Enter(directory_.empty() ? std::string(".") : directory_);
  items_ = Read(full);
  directory_ = full;
}

void FileList::Clear() { items_.clear(); }

std::vector<std::string> FileList::Read(const std::string& dir) {
  std::vector<std::string> names = reader_.PlainFiles(dir);
  std::sort(names.begin(), names.end(), FileNameLess);
  return names;
}
