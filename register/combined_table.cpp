#include "register/combined_table.h"

#include <array>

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

// The field's text between apostrophes, appended without a copy of its own.
void AppendQuoted(std::string& out, Field& field, bool number) {
  out += '\'';
  const size_t from = out.size();
  field.AppendAsString(out);
  if (number) CommaToDotFrom(out, from);
  DoubleApostrophes(out, from);
  out += '\'';
}

void AppendValue(std::string& out, Field& field, TFieldType type, bool first) {
  if (!first) out += ',';
  switch (type) {
    case ftString:
      AppendQuoted(out, field, false);
      break;
    case ftFloat: {
      // The first field goes unquoted, later ones quoted; an empty value is
      // always written '' so that a blank amount keeps the statement whole.
      if (!first) {
        AppendQuoted(out, field, true);
        break;
      }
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
}

}  // namespace

std::string LchetUpdateStatement(const std::string& list, bool benefitLayout) {
  return "update '" + list + (benefitLayout ? "' set lchet='181000'" : "' set lchet=181000");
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
  std::string head = "insert into '" + combined + "' (";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) head += ',';
    head += fields[i]->FieldName();
  }
  return head + ") values (";
}

void AppendRowValues(std::string& statement, const std::vector<Field*>& fields,
                     const std::vector<TFieldType>& types) {
  for (size_t i = 0; i < fields.size(); ++i) AppendValue(statement, *fields[i], types[i], i == 0);
  statement += ')';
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
  query1.SQL.Add("select * from '" + list + "'");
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
    AppendRowValues(statement, fields, types);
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
    query1.SQL.Add("update '" + combined + "' set OT_KOD='" + remap.after + "' where OT_KOD='" +
                   remap.before + "'");
    query1.ExecSQL();
  }
}
