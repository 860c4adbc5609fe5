/*
 * Builds the combined table's create statement from kCombinedColumns, skipping columns absent in
 * the layout and writing each present one as CHAR(width) or NUMERIC(width,decimals).
 */
#include "register/combined_columns.h"

std::string CreateTableStatement(std::string_view table, bool benefitLayout) {
  std::string statement = "create table '" + std::string(table) + "' (";
  bool first = true;
  for (const CombinedColumn& c : kCombinedColumns) {
    const ColumnType& type = c.In(benefitLayout);
    if (type.kind == ColumnKind::Absent) continue;
    // The comma comes before each present column except the first, so skipped columns leave no
    // doubled comma.
    if (!first) statement += ',';
    first = false;
    statement += c.name;
    if (type.kind == ColumnKind::Char) {
      statement += " CHAR(" + std::to_string(type.width) + ")";
    } else {
      statement +=
          " NUMERIC(" + std::to_string(type.width) + "," + std::to_string(type.decimals) + ")";
    }
  }
  return statement + ")";
}
