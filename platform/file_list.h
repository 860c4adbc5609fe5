// FileList: the hidden list of one directory's plain, visible files, as the
// window and the processing run see it. Pointing it at a directory or
// refreshing it makes that directory the process's current directory.
// Names are bare (no path), sorted without regard to ASCII case (ties
// broken by bytes); which files are listed is the file system's rule
// (FileSystem::ListPlainFiles). A directory that cannot be entered or read
// raises InOutError "Cannot open directory <dir>: <reason>"; the list is
// then unchanged. The file system must outlive the list.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

class FileList {
 public:
  explicit FileList(FileSystem& fs = HostFileSystem());

  // Enters `dir` (a trailing "/" or "\" is accepted) and re-reads the list,
  // unless it already shows that directory (SameDirectory, the host's rule).
  void SetDirectory(const std::string& dir);
  // Enters the list's directory again, empties the list and re-reads it.
  void Update();
  // Empties the list; the directory stays.
  void Clear();

  const std::string& Directory() const { return directory_; }
  const std::vector<std::string>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<std::string> Read(const std::string& dir);

  std::string Enter(const std::string& dir);

  FileSystem& fs_;
  std::string directory_;
  std::vector<std::string> items_;
};

// Case-insensitive (ASCII) order of names, ties broken by bytes.
bool FileNameLess(const std::string& a, const std::string& b);
