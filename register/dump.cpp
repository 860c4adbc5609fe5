#include "register/dump.h"

#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/host_names.h"
#include "register/dump_format.h"

namespace {

// Values are short: eight bytes at a time beats two byte searches.
bool HoldsLineBreak(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t eight = EightBytes(text.data() + i);
    if (AnyByteBelow(eight, '\r' + 1) && (BytesEqual(eight, '\n') | BytesEqual(eight, '\r')) != 0)
      return true;
  }
  for (; i < text.size(); ++i)
    if (text[i] == '\n' || text[i] == '\r') return true;
  return false;
}

// A line break inside a value would split its row into two dump lines,
// which the register would read as two payments. The value stands at
// line[from..].
void RefuseLineBreak(const std::string& line, size_t from, const std::string& table, int row,
                     const std::string& field) {
  const std::string_view text = std::string_view(line).substr(from);
  if (!HoldsLineBreak(text)) return;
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
