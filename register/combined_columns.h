// The columns of the combined table mrg7493.dbf, declared once: name and,
// per layout, type and width. The creation statement, the width each
// column takes in the table's dump and the columns at which the register
// step reads the dump are all derived from this table. Constant data and
// pure functions; nothing raises.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "register/dump_format.h"

enum class ColumnKind { Absent, Char, Numeric };

struct ColumnType {
  ColumnKind kind = ColumnKind::Absent;
  int width = 0;  // CHAR(width), NUMERIC(width,decimals)
  int decimals = 0;
};

struct CombinedColumn {
  std::string_view name;
  ColumnType benefit;   // the benefit layout
  ColumnType standard;  // the standard layout
  constexpr const ColumnType& In(bool benefitLayout) const {
    return benefitLayout ? benefit : standard;
  }
};

inline constexpr ColumnType Char(int width) { return {ColumnKind::Char, width, 0}; }
inline constexpr ColumnType Numeric(int width, int decimals) {
  return {ColumnKind::Numeric, width, decimals};
}

// In the table's order, which is also the order of the dump's fields.
inline constexpr CombinedColumn kCombinedColumns[] = {
    {"LCHET", Char(6), Numeric(6, 0)},
    {"FAMILY", Char(20), Char(20)},
    {"NAME", Char(20), Char(20)},
    {"FATHER", Char(20), Char(20)},
    {"OT_KOD", Char(9), Char(9)},
    {"NCHETA", Char(25), Char(30)},
    {"SUMMA", Numeric(11, 2), Numeric(11, 2)},
    {"B3", Char(2), {}},
};

// Characters the column's text takes in the dump (without its "|"): a
// text column its width, a numeric one the dump's width for float fields.
constexpr int DumpWidth(const ColumnType& type) {
  return type.kind == ColumnKind::Char ? type.width : kDumpFloatWidth;
}

// 1-based column of the dump line at which the named column's text
// starts; 0 when the layout has no such column.
constexpr int DumpStart(std::string_view name, bool benefitLayout) {
  int start = 1;
  for (const CombinedColumn& c : kCombinedColumns) {
    const ColumnType& type = c.In(benefitLayout);
    if (type.kind == ColumnKind::Absent) continue;
    if (c.name == name) return start;
    start += DumpWidth(type) + 1;
  }
  return 0;
}

// Characters of one dump line of the layout, without CR LF.
constexpr int DumpLineLength(bool benefitLayout) {
  int length = 0;
  for (const CombinedColumn& c : kCombinedColumns)
    if (c.In(benefitLayout).kind != ColumnKind::Absent)
      length += DumpWidth(c.In(benefitLayout)) + 1;
  return length;
}

static_assert(DumpLineLength(true) == 130 && DumpLineLength(false) == 146);

// "create table '<table>' (LCHET CHAR(6),...)" for the layout.
std::string CreateTableStatement(std::string_view table, bool benefitLayout);
