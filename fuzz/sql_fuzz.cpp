// libFuzzer entry for statements: the input is a statement text. It is
// parsed (every view must lie in the text or the statement's own storage)
// and, when it names a file of the working directory only, run there
// against a fresh copy of a payment list "t.dbf"; the table is then read
// back. Any outcome but a result or an Error is a fault, and so is a
// number of the statement written otherwise from its text than from its
// parsed decimal.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "dbase/decimal.h"
#include "dbase/query.h"
#include "dbase/sql.h"
#include "fuzz/fuzz_support.h"
#include "platform/file_system.h"

namespace {

const std::string& ListBytes() {
  static const std::string bytes = [] {
    std::ifstream in(std::string(KVOTER_ROOT) + "/dbase/testdata/std_1251.dbf", std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    if (b.empty()) std::abort();
    return b;
  }();
  return bytes;
}

void CheckView(std::string_view view, std::string_view text, const Statement& st) {
  if (view.empty()) return;
  if (view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size()) return;
  for (const std::string& s : st.storage)
    if (view.data() >= s.data() && view.data() + view.size() <= s.data() + s.size()) return;
  __builtin_trap();
}

void CheckViews(const Statement& st, std::string_view text) {
  CheckView(st.table.text, text, st);
  for (const SqlName& c : st.columns) CheckView(c.text, text, st);
  for (const SqlValue& v : st.values) CheckView(v.text, text, st);
  for (const SqlAssignment& a : st.sets) {
    CheckView(a.column.text, text, st);
    CheckView(a.value.text, text, st);
  }
  if (st.where) {
    CheckView(st.where->column.text, text, st);
    CheckView(st.where->value.text, text, st);
  }
  for (const SqlColumnDef& d : st.definitions) CheckView(d.name.text, text, st);
  if (st.kind == SqlKind::Insert && st.columns.empty()) __builtin_trap();
}

// A statement's number is written from its text's digits where they stand,
// by the general writers and by the engine's fast forms; all must give the
// forms of the decimal parsed from it.
void CheckNumberForms(std::string_view text) {
  PlainDecimal plain;
  Decimal d;
  const bool scanned = ScanPlainDecimal(text, plain);
  if (scanned != ParseDecimal(text, {}, d)) __builtin_trap();
  if (!scanned) return;
  std::string shortest, general, fast;
  AppendShortest(DigitsOf(plain), ',', shortest);
  ShortestDecimal(d, ',', general);
  AppendShortestPlain(plain, ',', fast);
  if (shortest != general || fast != general) __builtin_trap();
  for (int scale = 0; scale <= 4; ++scale) {
    std::string fixed(FixedCapacity(DigitsOf(plain), scale), '?');
    fixed.resize(PutFixed(DigitsOf(plain), scale, fixed.data()));
    const std::string expected = FixedDecimal(d, scale);
    if (fixed != expected) __builtin_trap();
    char small[64];
    size_t length = 0;
    if (PutFixedPlain(plain, scale, small, sizeof small, length) &&
        std::string_view(small, length) != expected)
      __builtin_trap();
  }
}

void CheckNumbers(const Statement& st) {
  for (const SqlValue& v : st.values) CheckNumberForms(v.text);
  for (const SqlAssignment& a : st.sets) CheckNumberForms(a.value.text);
  if (st.where) CheckNumberForms(st.where->value.text);
}

// Only plain names: a statement must not reach outside the directory.
bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

void ReadAll(const std::string& dir, std::string_view table) {
  Query q(fuzz::Db());
  q.DatabaseName = dir;
  q.SQL.Add("select * from '" + std::string(table) + "'");
  try {
    q.Open();
    for (bool more = q.FindFirst(); more; more = q.FindNext())
      for (int i = 0; i < q.FieldCount(); ++i) (void)q.Fields(i).AsString();
  } catch (const Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Statement st;
  try {
    st = ParseStatement(text);
  } catch (const Error&) {
    return 0;
  }
  CheckViews(st, text);
  CheckNumbers(st);
  if (!PlainName(st.table.text)) return 0;
  const std::string& dir = fuzz::TempDir();
  fuzz::WriteWhole(dir + "/t.dbf", ListBytes());
  Query q(fuzz::Db());
  q.DatabaseName = dir;
  q.SQL.Add(text);
  try {
    if (st.kind == SqlKind::Select) {
      q.Open();
      for (bool more = q.FindFirst(); more; more = q.FindNext())
        for (int i = 0; i < q.FieldCount(); ++i) (void)q.Fields(i).AsString();
    } else {
      q.ExecSQL();
    }
  } catch (const Error&) {
  }
  q.Close();
  fuzz::Db().CloseTables();
  ReadAll(dir, st.table.text);
  fuzz::ClearTempDir();
  return 0;
}
