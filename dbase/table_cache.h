// Tables kept open for writing between statements, one per file (device and
// inode, whatever path named it). An append
// is two stores into shared mappings of the file (the record with the end
// marker behind it in a window at the tail, date and count in the header
// page): no system call per row. The file grows in reserved steps; the
// padding past the end marker is cut off (CutGrowthPadding) before a SELECT
// reads the file, on eviction, on Clear and when the cache goes. A
// table is reopened when its header no longer matches or, checked at most
// every few milliseconds, its file has another size. A table that another
// program cut into the rows it holds, or whose path names another file,
// raises DbError naming it, at the latest when it is readied for reading,
// and is let go (the next statement reads the file afresh); the mappings
// are touched only through TouchViews, so a cut never kills the process.
// Tables held (Hold) stay open, and so locked against other writers, until
// Clear, however many tables are open.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbf_table.h"
#include "dbase/file_io.h"
#include "dbase/sql.h"

class OpenTable {
 public:
  explicit OpenTable(DbFile file);  // a table open for writing
  ~OpenTable();                     // cuts the growth padding; never raises

  const std::string& Path() const { return file_.Path(); }
  const DbfHeader& Header() const { return header_; }
  DbFile& File() { return file_; }
  // `record` is exactly one record; the caller has checked every byte.
  void Append(const char* record);
  // Writes today's date into the header (after an in-place change).
  void StampUpdateDate();
  // Cuts the file back to the end of the table's data (the growth padding
  // its appends reserved), unless another program changed the file.
  void CutGrowthPadding();
  bool HeaderUnchanged() const;
  uint64_t DataEnd() const { return dataEnd_; }  // where the next record goes
  bool SameInode(const FileIdentity& now) const;
  bool SameFile(const FileIdentity& now) const;  // same inode and size

  std::chrono::steady_clock::time_point verified;
  bool held = false;        // kept open until the cache is cleared
  std::string scratch;      // one record being built
  std::string blankRecord;  // a record of empty values, made at the first INSERT

  // The column list of the last INSERT whose columns all resolved, once
  // each, and the fields they name (in the header, alive with this object).
  // A statement read from the same kept head (Statement::headNumber) is taken
  // without comparing its names.
  bool SameInsertColumns(const Statement& st);
  void KeepInsertColumns(const Statement& st, std::vector<const DbfField*> fields);
  std::vector<const DbfField*> insertFields;

 private:
  void MapHead();

  std::vector<std::string> insertColumns_;
  uint64_t insertHeadNumber_ = 0;
  DbFile file_;
  DbfHeader header_;
  FileIdentity identity_;  // device, inode and size as this object left it
  uint64_t dataEnd_ = 0;   // where the next record goes
  bool appended_ = false;
  MappedRegion head_;
  MappedRegion tail_;
};

// Every file is opened, looked up and listed through the FileSystem the
// cache is handed, which must outlive it.
class TableCache {
 public:
  explicit TableCache(FileSystem& files) : files_(files) {}
  TableCache(const TableCache&) = delete;
  TableCache& operator=(const TableCache&) = delete;

  // The open table named so in the directory; raises for a missing file or
  // one that is not a dBASE table.
  OpenTable& Acquire(const std::string& directory, std::string_view name);
  // Opens the file at `path` for writing, unless it is open already, and
  // keeps it open until Clear. Raises as DbFile does.
  void Hold(const std::string& path);
  // Before the file at `path` is read as a file: raises when a cached table
  // of it was replaced or cut behind the engine's back (and lets it go),
  // else cuts the growth padding of the table cached for it.
  void ReadyForReading(const std::string& path);
  // `path` is taken by value: it may be the path of the table it lets go.
  void Forget(std::string path);
  void Clear();

 private:
  // The held file of that identity, or held_.end().
  std::vector<DbFile>::iterator FindHeld(const FileIdentity& identity);
  DbFile TakeHeld(const std::string& path, const FileIdentity& identity, bool& held);

  FileSystem& files_;
  std::vector<std::unique_ptr<OpenTable>> tables_;
  std::vector<DbFile> held_;  // held files not yet read as tables
  // The table of the last statement, reused without a system call for a
  // short while when the same directory and name come again.
  OpenTable* last_ = nullptr;
  std::string lastDirectory_;
  std::string lastName_;
};
