#include "register/dump.h"

#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/host_names.h"
#include "register/dump_format.h"

namespace {

// A line break inside a value would split its row into two dump lines,
// which the register would read as two payments. The value stands at
// line[from..].
void RefuseLineBreak(const std::string& line, size_t from, const std::string& table, int row,
                     const std::string& field) {
  const std::string_view text = std::string_view(line).substr(from);
  if (std::memchr(text.data(), '\n', text.size()) == nullptr &&
      std::memchr(text.data(), '\r', text.size()) == nullptr)
    return;
  throw Error("Table " + HostNameForDisplay(table) + ", row " + std::to_string(row) + ", field " +
              field + ": a value holding a line break cannot be dumped: '" + std::string(text) +
              "'");
}

}  // namespace

void DumpTable(Database& database, std::string tableFileName, std::string directory,
               std::string outputPath, std::string codePageWord, bool amountFlag, FileSystem& fs) {
  Query query(database);
  query.DatabaseName = directory;
  query.SQL.Clear();
  query.SQL.Add("select * from " + tableFileName);
  query.Open();

  struct Column {
    Field* field;
    const FieldDef* def;
  };
  std::vector<Column> columns;
  for (int i = 0; i < query.FieldCount(); ++i)
    columns.push_back({&query.Fields(i), &query.FieldDefs(i)});
  const bool toOem = codePageWord == "dos";

  // The lines go to a temporary file that replaces the output file only
  // after the last row; an error before that leaves the earlier file.
  AtomicFileWriter out(outputPath, fs);
  std::string block;
  block.reserve(AtomicFileWriter::kBlockSize + 4096);
  int row = 0;
  for (bool found = query.FindFirst(); found; found = query.FindNext()) {
    ++row;
    const size_t lineStart = block.size();
    for (const Column& c : columns) {
      const size_t from = block.size();
      c.field->AppendAsString(block);
      RefuseLineBreak(block, from, tableFileName, row, c.def->Name);
      FinishDumpField(block, from, c.def->DataType, c.def->Size, amountFlag);
      block += '|';
    }
    if (toOem) Cp1251ToCp866InPlace(block.data() + lineStart, block.size() - lineStart);
    block += "\r\n";
    if (block.size() >= AtomicFileWriter::kBlockSize) {
      out.Append(block);
      block.clear();
    }
  }
  query.Close();
  out.Append(block);
  out.Commit();
}
