// The local SQL engine on dBASE tables, as its users see it: the Database
// and the query objects bound to it. The Database is the engine's one
// object: it owns the tables kept open between statements (and their lock)
// and works through the FileSystem it is handed; whoever owns the Database
// (the window, a test) keeps it alive past its queries.
// A Query is bound to a Database and a directory (DatabaseName) and holds
// one statement in SQL. ExecSQL runs UPDATE, CREATE TABLE and INSERT; Open runs a SELECT and
// keeps its result open, streaming rows from the file (memory does not grow
// with the table) until Close. Table names are dBASE file names relative to
// DatabaseName. Text values are code page 1251 bytes whatever the table's own
// code page. Every failure raises DbError naming the file (and the column,
// value or statement position where they apply); a refused statement
// changes no file. Field references stay valid while the result is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/db_types.h"

class Engine;
class FileSystem;

// Tables written stay open between statements, so one INSERT per row costs
// no system call; a table changed behind the engine's back is read afresh
// or, when another program cut it into its rows or replaced it, refused
// with a DbError naming it. Every file goes through `files`, which must
// outlive the Database. Destroying it lets every table go.
class Database {
 public:
  explicit Database(FileSystem& files);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the named tables of the directory for writing before anything is
  // written, and keeps them open until CloseTables: held so, no other
  // program writes them meanwhile, and one that another program holds is
  // refused before any of them is changed. A name that names no file is
  // left for the statement on it to report, as is a file that cannot be
  // opened for another reason. Raises TableInUseError "Cannot open table
  // <path>: it is in use by another program."
  void HoldTables(const std::string& directory, const std::vector<std::string>& names);
  // Closes every table kept open (before files are moved away: Windows lets
  // no one replace or delete a file a process holds open).
  void CloseTables();

 private:
  friend class Query;
  std::unique_ptr<Engine> engine_;
};

// The statement text, as a list of lines joined by a blank when run. The
// lines are kept joined, in storage that outlives Clear, so a statement a
// row costs no allocation once the storage has grown.
class StringList {
 public:
  void Clear() {
    text_.clear();
    count_ = 0;
  }
  void Add(std::string_view line) {
    if (count_++ > 0) text_ += ' ';
    text_ += line;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  size_t count_ = 0;
};

struct FieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;  // declared width for text fields, 0 for the others
  // The stored type's own name ("date", "varchar", "autoincrement"), for
  // messages: several stored types share one TFieldType.
  const char* TypeDescription = "";
};

class Field {
 public:
  virtual ~Field() = default;
  virtual const std::string& FieldName() const = 0;
  virtual TFieldType DataType() const = 0;
  virtual bool IsNull() const = 0;
  // Text as the operator's system shows it: trailing blanks dropped for
  // text, shortest decimal with "," for floats, DD.MM.YYYY for dates,
  // "True"/"False" for logicals, "" for NULL.
  virtual std::string AsString() const = 0;
  // 0 for NULL; raises DbError for a value that is no integer.
  virtual int32_t AsInteger() const = 0;
  // AsString appended to `out`; the engine's fields do it without an
  // allocation of their own.
  virtual void AppendAsString(std::string& out) const { out += AsString(); }
};

class Query {
 public:
  explicit Query(Database& database);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  std::string DatabaseName;
  StringList SQL;
  // The Database the query is bound to.
  Database& Db() const;

  void ExecSQL();
  void Open();
  void Close();
  bool Active() const;

  bool FindFirst();
  bool FindNext();
  int FieldCount() const;
  Field& Fields(int i);
  const FieldDef& FieldDefs(int i) const;
  Field& FieldByName(const std::string& name);
  int RecordCount() const;
  // Number of the current record in the file, from 1, deleted records
  // counted (as dBASE numbers them and the engine's errors name them); 0
  // when there is no current row.
  int RecNo() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
