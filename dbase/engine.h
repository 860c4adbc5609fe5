// The local SQL engine: runs parsed statements against the dBASE files of a
// directory. Tables written to stay open in a small process-wide cache keyed
// by path (handle, header), so one INSERT per row costs two positioned
// writes; an entry is reopened when the file grew or was written in place
// behind its back, refused (DbError naming it) when another program cut it
// into its rows or replaced it, and dropped when CREATE TABLE replaces it.
// Each statement checks every value before it writes a byte. Failures raise
// DbError naming the file.
// Single-threaded use, as the system's; a mutex guards the cache anyway.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbase/sql.h"

// Path of a table named in a statement: the directory joined with the name;
// when no file has exactly that name, one whose name differs only in letter
// case. Raises DbError for a missing file when mustExist.
std::string ResolveTablePath(const std::string& directory, std::string_view name, bool mustExist);

// INSERT, UPDATE or CREATE TABLE; a SELECT is refused (it returns rows).
void ExecuteStatement(const std::string& directory, const Statement& statement);

// Opens the named tables of the directory for writing before anything is
// written, and keeps them open until CloseCachedTables: held so, no other
// program writes them meanwhile, and one that another program holds is
// refused before any of them is changed. A name that names no file is left
// for the statement on it to report, as is a file that cannot be opened for
// another reason. Raises DbError "Cannot open table <path>: it is in use by
// another program."
void HoldTables(const std::string& directory, const std::vector<std::string>& names);

// Cuts the growth padding of a cached table so that its file holds exactly
// the table (before the table is read as a file).
void SettleTable(const std::string& path);

// Closes every cached table (tests, and before files are moved away).
void CloseCachedTables();
