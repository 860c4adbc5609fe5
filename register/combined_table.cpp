#include "register/combined_table.h"

#include <array>

#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/host_names.h"
#include "register/combined_columns.h"
#include "register/text.h"

namespace {

struct Remap {
  const char* before;
  const char* after;
};

// Applied in this order. No "after" code is also a "before" code, so each row
// changes at most once.
constexpr std::array<Remap, 12> kRemapTable = {{
    {"7493/0086", "7493/0165"},
    {"7493/0164", "7493/0243"},
    {"7493/0281", "7493/0293"},
    {"7493/0107", "7493/0222"},
    {"7493/0200", "7493/0206"},
    {"7493/0168", "7493/0047"},
    {"7493/0087", "7493/0047"},
    {"7493/0089", "7493/0035"},
    {"7493/0155", "7493/0136"},
    {"7493/0009", "7493/0190"},
    {"7493/7493", "7493/0199"},
    {"7493/0000", "7493/0199"},
}};

bool Copyable(TFieldType type) { return type == ftString || type == ftFloat || type == ftInteger; }

// Doubles each apostrophe of out[from..] so that the engine reads the value
// back unchanged (O'Neil stays O'Neil).
void DoubleApostrophes(std::string& out, size_t from) {
  size_t at = out.find('\'', from);
  while (at != std::string::npos) {
    out.insert(at, 1, '\'');
    at = out.find('\'', at + 2);
  }
}

// A table file name between apostrophes, its own apostrophes doubled.
std::string QuotedName(const std::string& name) {
  std::string out = "'" + name;
  DoubleApostrophes(out, 1);
  return out + "'";
}

// The field's text between apostrophes, appended without a copy of its own;
// false when the text holds a control byte (below 0x20), which would carry
// a zero byte or a line break into the combined table, the dump and the
// register.
bool AppendQuoted(std::string& out, Field& field, bool number) {
  out += '\'';
  const size_t from = out.size();
  field.AppendAsString(out);
  if (number) CommaToDotFrom(out, from);
  bool clean = true;
  bool apostrophe = false;
  // Letters and digits lie above the apostrophe: eight of them pass at once.
  size_t i = from;
  for (; i + 8 <= out.size(); i += 8) {
    const uint64_t eight = EightBytes(out.data() + i);
    if (!AnyByteBelow(eight, '\'' + 1)) continue;
    clean = clean && !AnyByteBelow(eight, 0x20);
    apostrophe = apostrophe || BytesEqual(eight, '\'') != 0;
  }
  for (; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    clean = clean && c >= 0x20;
    apostrophe = apostrophe || c == '\'';
  }
  if (apostrophe) DoubleApostrophes(out, from);
  out += '\'';
  return clean;
}

// False when a text holds a control byte.
bool AppendValue(std::string& out, Field& field, TFieldType type, bool first) {
  if (!first) out += ',';
  switch (type) {
    case ftString:
      return AppendQuoted(out, field, false);
    case ftFloat: {
      // The first field goes unquoted, later ones quoted; an empty value is
      // always written '' so that a blank amount keeps the statement whole.
      if (!first) return AppendQuoted(out, field, true);
      const size_t from = out.size();
      field.AppendAsString(out);
      if (out.size() == from) {
        out += "''";
      } else {
        CommaToDotFrom(out, from);
      }
      break;
    }
    case ftInteger:
      out += std::to_string(field.AsInteger());
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

std::string LchetUpdateStatement(const std::string& list, bool benefitLayout) {
  return "update " + QuotedName(list) +
         (benefitLayout ? " set lchet='181000'" : " set lchet=181000");
}

std::string CreateCombinedStatement(bool benefitLayout) {
  return CreateTableStatement(kCombinedTable, benefitLayout);
}

void RunStatement(Query& query, const std::string& directory, const std::string& statement) {
  query.DatabaseName = directory;
  query.SQL.Clear();
  query.SQL.Add(statement);
  query.ExecSQL();
}

std::string InsertHead(const std::string& combined, const std::vector<Field*>& fields) {
  std::string head = "insert into " + QuotedName(combined) + " (";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) head += ',';
    head += fields[i]->FieldName();
  }
  return head + ") values (";
}

int AppendRowValues(std::string& statement, const std::vector<Field*>& fields,
                    const std::vector<TFieldType>& types) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (!AppendValue(statement, *fields[i], types[i], i == 0)) return static_cast<int>(i);
  statement += ')';
  return -1;
}

void ImportTable(std::string combined, std::string list, std::string directory, Query& query1,
                 Query& query2, ImportView& view) {
  // The caption shows the name; the statements open the file by the host's bytes.
  view.SetButton2Caption(Cp1251("Обрабатываем: ") + HostNameForDisplay(list));
  view.Repaint();

  query1.DatabaseName = directory;
  query2.DatabaseName = directory;
  query1.SQL.Clear();
  query2.SQL.Clear();
  query1.SQL.Add("select * from " + QuotedName(list));
  query1.Open();

  const int fieldCount = query1.FieldCount();
  std::vector<TFieldType> types(fieldCount);
  std::vector<Field*> fields(fieldCount);
  for (int i = 0; i < fieldCount; ++i) {
    const FieldDef& def = query1.FieldDefs(i);
    types[i] = def.DataType;
    fields[i] = &query1.Fields(i);
    if (!Copyable(types[i]))
      throw DbError("Payment list " + HostNameForDisplay(list) + ": column " +
                    fields[i]->FieldName() + " is of " + def.TypeDescription +
                    " type, which cannot be copied into " + combined);
  }

  const std::string head = InsertHead(combined, fields);

  view.SetProgressMin(0);
  view.SetProgressMax(query1.RecordCount());
  view.SetProgressPosition(0);

  std::string statement;
  for (bool row = query1.FindFirst(); row; row = query1.FindNext()) {
    query2.SQL.Clear();
    statement = head;
    if (const int field = AppendRowValues(statement, fields, types); field >= 0)
      throw DbError("Payment list " + HostNameForDisplay(list) + ", record " +
                    std::to_string(query1.RecNo()) + ", column " + fields[field]->FieldName() +
                    ": '" + fields[field]->AsString() + "' holds a control byte");
    query2.SQL.Add(statement);
    query2.ExecSQL();
    view.SetProgressPosition(view.ProgressPosition() + 1);
    view.Repaint();
  }

  query1.Close();
  query2.Close();
  view.SetProgressPosition(0);
  view.SetButton2Caption(Cp1251("Обработать"));
  view.Repaint();
}

void RemapBranchCodes(std::string combined, std::string directory, Query& query1) {
  query1.DatabaseName = directory;
  for (const auto& remap : kRemapTable) {
    query1.SQL.Clear();
    query1.SQL.Add("update " + QuotedName(combined) + " set OT_KOD='" + remap.after +
                   "' where OT_KOD='" + remap.before + "'");
    query1.ExecSQL();
  }
}
