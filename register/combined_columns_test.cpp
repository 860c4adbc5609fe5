#include "register/combined_columns.h"

#include <gtest/gtest.h>

#include <string>

#include "dbase/query.h"
#include "platform/bytes.h"
#include "platform/file_system.h"
#include "platform/temp_dir.h"
#include "register/combined_table.h"
#include "register/dump.h"

namespace {

// One row of the combined table of the layout, dumped as the run dumps it:
// each declared column's value stands at its declared start, blank-filled
// to its declared width and followed by "|", and the line has the declared
// length. A column whose position or width is declared wrongly shows here.
TEST(CombinedColumns, DeclaredPositionsAreWhereTheDumpPutsEachColumn) {
  for (const bool benefit : {true, false}) {
    SCOPED_TRACE(benefit ? "benefit layout" : "standard layout");
    TempDir tmp;
    const std::string dir = tmp.Path().string();
    Database db(HostFileSystem());
    Query q(db);
    RunStatement(q, dir, CreateCombinedStatement(benefit));
    std::string names, values;
    for (const CombinedColumn& c : kCombinedColumns) {
      if (c.In(benefit).kind == ColumnKind::Absent) continue;
      names += (names.empty() ? "" : ",") + std::string(c.name);
      const bool number = c.In(benefit).kind == ColumnKind::Numeric;
      // A value of one character less than the column: its end shows.
      const std::string value =
          number ? "1" : std::string(static_cast<size_t>(c.In(benefit).width - 1), c.name[0]);
      values += (values.empty() ? "'" : ",'") + value + "'";
    }
    RunStatement(q, dir,
                 "insert into '" + std::string(kCombinedTable) + "' (" + names + ") values (" +
                     values + ")");
    DumpTable(db, kCombinedTable, dir, JoinPath(dir, "7493.txt"), "dos", true);
    std::string line = ReadBytes(JoinPath(dir, "7493.txt"));
    ASSERT_GE(line.size(), 2u);
    line.resize(line.size() - 2);  // CR LF
    EXPECT_EQ(static_cast<int>(line.size()), DumpLineLength(benefit));
    for (const CombinedColumn& c : kCombinedColumns) {
      const ColumnType& type = c.In(benefit);
      if (type.kind == ColumnKind::Absent) {
        EXPECT_EQ(DumpStart(c.name, benefit), 0) << c.name;
        continue;
      }
      const int start = DumpStart(c.name, benefit);
      const int width = DumpWidth(type);
      ASSERT_LE(start + width, static_cast<int>(line.size())) << c.name;
      const std::string text =
          line.substr(static_cast<size_t>(start - 1), static_cast<size_t>(width));
      const std::string expected =
          type.kind == ColumnKind::Numeric
              ? "1.00"  // the amount completion of 1
              : std::string(static_cast<size_t>(type.width - 1), c.name[0]);
      EXPECT_EQ(text, expected + std::string(static_cast<size_t>(width) - expected.size(), ' '))
          << c.name;
      EXPECT_EQ(line[static_cast<size_t>(start - 1 + width)], '|') << c.name;
    }
  }
}

}  // namespace
