// Reading tables back in the register's tests: every row of a table with
// each field as text, "|"-joined and shown as UTF-8, or one column's values
// ","-joined. Test code only.
#pragma once

#include <string>
#include <vector>

#include "dbase/query.h"
#include "platform/codepage.h"

// "select * from '<table>'", an apostrophe of the name doubled.
inline std::string SelectAll(const std::string& table) {
  std::string quoted;
  for (char c : table) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return "select * from '" + quoted + "'";
}

inline std::vector<std::string> TableRows(Database& db, const std::string& dir,
                                          const std::string& table) {
  Query q(db);
  q.DatabaseName = dir;
  q.SQL.Add(SelectAll(table));
  q.Open();
  std::vector<std::string> rows;
  for (bool r = q.FindFirst(); r; r = q.FindNext()) {
    std::string row;
    for (int i = 0; i < q.FieldCount(); ++i) row += q.Fields(i).AsString() + "|";
    rows.push_back(Cp1251ToUtf8(row));
  }
  return rows;
}

inline std::string TableColumn(Database& db, const std::string& dir, const std::string& table,
                               const std::string& column) {
  Query q(db);
  q.DatabaseName = dir;
  q.SQL.Add(SelectAll(table));
  q.Open();
  std::string values;
  for (bool r = q.FindFirst(); r; r = q.FindNext())
    values += q.FieldByName(column).AsString() + ",";
  return Cp1251ToUtf8(values);
}
