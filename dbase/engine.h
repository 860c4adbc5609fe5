// The local SQL engine behind a Database (query.h): runs parsed statements
// against the dBASE files of a directory. Tables written to stay open in the
// database's cache (table_cache.h), keyed by file, so one INSERT per row
// costs two stores into mapped memory; an entry is reopened when the file
// grew or was written in place behind its back, refused (DbError naming it)
// when another program cut it into its rows or replaced it, and dropped
// when CREATE TABLE replaces it. Each statement checks every value before it
// writes a byte. Failures raise DbError naming the file. Every file goes
// through the FileSystem the engine is handed, which must outlive it.
// Single-threaded use, as the system's; a mutex guards the cache anyway.
// Internal to the engine: its users reach it through Query and Database.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/sql.h"
#include "dbase/table_cache.h"
#include "platform/file_system.h"

class Engine {
 public:
  explicit Engine(FileSystem& files) : files_(files), cache_(files) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  FileSystem& Files() const { return files_; }

  // INSERT, UPDATE or CREATE TABLE; a SELECT is refused (it returns rows).
  void Execute(const std::string& directory, const Statement& statement);

  // Before a SELECT reads the table it names as a file: its path, with the
  // growth padding of the table cached for it cut, so that the file holds
  // exactly the table. Raises DbError for a missing table, and for a cached
  // one another program cut or replaced.
  std::string TableReadyForReading(const std::string& directory, std::string_view name);

  // A number no statement of this engine has carried yet, for a query
  // that keeps an INSERT's head (Statement::headNumber).
  uint64_t NewHeadNumber() { return ++headNumbers_; }

  // Database::HoldTables and Database::CloseTables.
  void HoldTables(const std::string& directory, const std::vector<std::string>& names);
  void CloseTables();

 private:
  std::mutex mutex_;
  std::atomic<uint64_t> headNumbers_{0};
  FileSystem& files_;
  TableCache cache_;
};
