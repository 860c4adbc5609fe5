/*
 * Runs a Query's statements. ExecSQL parses the text, reusing the kept INSERT head when it can,
 * and hands the statement to the Engine. Open parses a SELECT, opens its own read-only DbFile on
 * the path the engine gives and streams live records through a RecordReader. The Result holds that
 * file, a copy of the current record and the cursor flags. Each ResultField refers to the Result
 * and a header field index, formats the copied bytes through the field's rule, and raises DbError
 * naming table, record and column when the bytes cannot be read.
 */
#include "dbase/query.h"

#include <optional>

#include "dbase/dbf_table.h"
#include "dbase/decimal.h"
#include "dbase/engine.h"
#include "dbase/file_io.h"
#include "dbase/sql.h"
#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/host_names.h"

namespace {

// The rows of one SELECT: its own handle on the file, the current record
// copied out of the read block so it stays valid after the last FindNext.
struct Result {
  DbFile file;
  DbfHeader header;
  std::optional<RecordReader> reader;
  std::vector<char> current;
  // Zero-based position in the file with deleted records counted, taken from LastIndex; RecNo and
  // error messages add 1.
  uint32_t currentIndex = 0;
  bool hasRow = false;
  // True while the cursor sits on the first row fetched since Open or the last rewind, so
  // FindFirst can skip rewinding.
  bool atFirst = false;
  // Filled by the first RecordCount and reused after that.
  std::optional<uint32_t> liveCount;
  // One entry per non-system field, in step with `fields`.
  std::vector<FieldDef> defs;
  std::vector<std::unique_ptr<Field>> fields;

  bool Advance() {
    const char* record = reader->NextLive();
    // At the end it returns false and leaves current, currentIndex and hasRow as they were.
    if (record == nullptr) return false;
    current.assign(record, record + header.recordLength);
    currentIndex = reader->LastIndex();
    hasRow = true;
    return true;
  }
};

class ResultField : public Field {
 public:
  // index_ indexes header.fields, system fields included, not the Query's field list.
  ResultField(const Result& result, size_t index) : result_(result), index_(index) {}

  const std::string& FieldName() const override { return Def().name; }
  TFieldType DataType() const override { return Def().rule->type; }

  bool IsNull() const override {
    // Formats the whole value only to learn its state.
    std::string text;
    return Read(text) == ValueState::Null;
  }

  std::string AsString() const override {
    std::string text;
    if (Read(text) == ValueState::Bad) RefuseStored();
    return text;
  }

  void AppendAsString(std::string& out) const override {
    const DbfField& f = Def();
    // Fast path: the rule appends straight into `out`. On a bad value `out` is cut back to its old
    // size before raising, so no partial text stays behind.
    if (result_.hasRow && f.rule->append != nullptr) {
      const size_t from = out.size();
      std::string_view raw(result_.current.data() + f.offset, static_cast<size_t>(f.width));
      if (f.rule->append(raw, result_.header.cp866, f.decimals, out) == ValueState::Bad) {
        out.resize(from);
        RefuseStored();
      }
      return;
    }
    // With no row, or no append rule, it formats into scratch_ and reuses that string's storage.
    if (Read(scratch_) == ValueState::Bad) RefuseStored();
    out += scratch_;
  }

  int32_t AsInteger() const override {
    std::string text;
    const ValueState state = Read(text);
    if (state == ValueState::Null) return 0;
    if (state == ValueState::Bad) RefuseStored();
    Decimal d;
    long long value = 0;
    // The text is trimmed, parsed with a comma allowed, and must fit in int32: "  42 " gives 42,
    // while a value past INT32_MAX is refused as "is not an integer".
    if (!ParseDecimal(TrimBlanks(text), DecimalSyntax{.comma = true}, d) ||
        !DecimalToInteger(d, INT32_MIN, INT32_MAX, value))
      Refuse("is not an integer");
    return static_cast<int32_t>(value);
  }

 private:
  const DbfField& Def() const { return result_.header.fields[index_]; }

  ValueState Read(std::string& out) const {
    // Before any row, or on an empty table, every field reads as NULL.
    if (!result_.hasRow) return ValueState::Null;
    const DbfField& f = Def();
    std::string_view raw(result_.current.data() + f.offset, static_cast<size_t>(f.width));
    return f.rule->format(raw, result_.header.cp866, f.decimals, out);
  }

  // Stored bytes the field's type cannot read: "Table T, record 17,
  // column SUMMA: '***********' is not a number". A number refused only for
  // its comma says which comma a number may hold.
  [[noreturn]] void RefuseStored() const {
    const DbfField& f = Def();
    if (!f.rule->decimalText) Refuse("is not a valid " + std::string(f.rule->description));
    const std::string_view raw(result_.current.data() + f.offset, static_cast<size_t>(f.width));
    Decimal d;
    // The field's own format refused these bytes. If, with NUL excluded, they still parse when
    // both comma and exponent are allowed, they look numeric, so the message states the comma rule
    // with the field's type, width and decimals, for example N(10,2).
    if (raw.find('\0') == std::string_view::npos &&
        ParseDecimal(TrimBlanks(raw), DecimalSyntax{.comma = true, .exponent = true}, d))
      Refuse("is not a number: a comma stands for the decimal point of " + std::string(1, f.type) +
             "(" + std::to_string(f.width) + "," + std::to_string(f.decimals) +
             ") only with no point and at most " + std::to_string(f.decimals) + " digits after it");
    Refuse("is not a number");
  }

  [[noreturn]] void Refuse(const std::string& why) const {
    const DbfField& f = Def();
    std::string raw(result_.current.data() + f.offset, static_cast<size_t>(f.width));
    // Converted so the message shows the value in code page 1251, as every other text value is.
    if (result_.header.cp866) Cp866ToCp1251InPlace(raw.data(), raw.size());
    throw DbError("Table " + HostNameForDisplay(result_.file.Path()) + ", record " +
                  std::to_string(result_.currentIndex + 1) + ", column " + f.name + ": '" + raw +
                  "' " + why);
  }

  const Result& result_;
  size_t index_;
  mutable std::string scratch_;  // the last value read, its storage reused
};

}  // namespace

struct Query::Impl {
  Impl(Database& db, Engine& e) : database(db), engine(e) {}

  Database& database;
  Engine& engine;
  // Null while no SELECT is open; Open() then raises.
  std::unique_ptr<Result> result;
  // The statement last run, its lists reused. After an INSERT whose table
  // name needed no unescaping, `insertHead` holds its text up to the value
  // list and the table and column views point into it: a statement that
  // begins with the same bytes has only its values read.
  Statement statement;
  std::string insertHead;

  Result& Open() {
    if (!result) throw DbError("The query has no open result (statement not opened)");
    return *result;
  }

  const Statement& Parse(const std::string& text) {
    Statement& st = statement;
    // The fast path needs text strictly longer than the kept head that begins with the same bytes;
    // only the values are parsed, and the table and column views keep pointing into insertHead.
    if (!insertHead.empty() && text.size() > insertHead.size() &&
        text.compare(0, insertHead.size(), insertHead) == 0) {
      ParseInsertValues(text, st);
      return st;
    }
    insertHead.clear();
    ParseStatement(text, st);
    // A head is kept only for an INSERT whose table view lies inside the text, since a view into
    // other storage could not be rebased.
    if (st.kind == SqlKind::Insert && Within(text, st.table.text)) KeepHead(text);
    return st;
  }

 private:
  static bool Within(std::string_view text, std::string_view part) {
    return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
  }

  void KeepHead(const std::string& text) {
    statement.headNumber = engine.NewHeadNumber();
    insertHead.assign(text, 0, statement.valuesAt);
    // Each view moves to the same offset inside insertHead: a table name at offset 12 of length 5
    // becomes insertHead.substr(12, 5), so the views outlive the SQL text, which changes with the
    // next statement.
    auto rebase = [&](std::string_view& view) {
      view = std::string_view(insertHead)
                 .substr(static_cast<size_t>(view.data() - text.data()), view.size());
    };
    rebase(statement.table.text);
    for (SqlName& column : statement.columns) rebase(column.text);
  }
};

Database::Database(FileSystem& files) : engine_(std::make_unique<Engine>(files)) {}
Database::~Database() = default;

void Database::HoldTables(const std::string& directory, const std::vector<std::string>& names) {
  engine_->HoldTables(directory, names);
}

void Database::CloseTables() { engine_->CloseTables(); }

Query::Query(Database& database) : impl_(std::make_unique<Impl>(database, *database.engine_)) {}
Query::~Query() = default;

Database& Query::Db() const { return impl_->database; }

void Query::ExecSQL() {
  // Closing first means no SELECT result stays open across another statement.
  Close();
  impl_->engine.Execute(DatabaseName, impl_->Parse(SQL.Text()));
}

void Query::Open() {
  Close();
  const std::string& text = SQL.Text();
  // A local Statement is used, so the cached statement and insertHead stay untouched.
  const Statement st = ParseStatement(text);
  if (st.kind != SqlKind::Select)
    throw DbError("Only a SELECT can be opened: run \"" + text + "\" with ExecSQL");
  auto r = std::make_unique<Result>();
  const std::string path = impl_->engine.TableReadyForReading(DatabaseName, st.table.text);
  r->file = DbFile(impl_->engine.Files(), path, DbFile::Mode::Read);
  r->header = ReadHeader(r->file, r->file.Identity().size);
  r->reader.emplace(r->file, r->header);
  for (size_t i = 0; i < r->header.fields.size(); ++i) {
    const DbfField& f = r->header.fields[i];
    // System fields are skipped, so Query field numbers can differ from header indexes.
    if (f.system) continue;
    r->defs.push_back(
        FieldDef{f.name, f.rule->type, f.rule->sizeIsWidth ? f.width : 0, f.rule->description});
    r->fields.push_back(std::make_unique<ResultField>(*r, i));
  }
  // The first row is fetched now and atFirst is set, so the first FindFirst does not read again.
  r->Advance();
  r->atFirst = true;
  // The result is stored only after every step succeeded; a failure leaves the query closed.
  impl_->result = std::move(r);
}

void Query::Close() { impl_->result.reset(); }

bool Query::Active() const { return impl_->result != nullptr; }

bool Query::FindFirst() {
  Result& r = impl_->Open();
  // Rewinds only when FindNext has moved the cursor since the first row.
  if (!r.atFirst) {
    r.reader->Rewind();
    r.hasRow = false;
    r.Advance();
    r.atFirst = true;
  }
  return r.hasRow;
}

bool Query::FindNext() {
  Result& r = impl_->Open();
  // With no current row, for example on an empty table, it returns false without reading.
  if (!r.hasRow) return false;
  r.atFirst = false;
  return r.Advance();
}

int Query::FieldCount() const {
  return impl_->result ? static_cast<int>(impl_->result->fields.size()) : 0;
}

Field& Query::Fields(int i) {
  Result& r = impl_->Open();
  if (i < 0 || i >= static_cast<int>(r.fields.size()))
    throw DbError("Table " + HostNameForDisplay(r.file.Path()) + " has no field number " +
                  std::to_string(i));
  return *r.fields[static_cast<size_t>(i)];
}

const FieldDef& Query::FieldDefs(int i) const {
  const Result& r = impl_->Open();
  if (i < 0 || i >= static_cast<int>(r.defs.size()))
    throw DbError("Table " + HostNameForDisplay(r.file.Path()) + " has no field number " +
                  std::to_string(i));
  return r.defs[static_cast<size_t>(i)];
}

Field& Query::FieldByName(const std::string& name) {
  Result& r = impl_->Open();
  for (const auto& f : r.fields)
    if (SameIgnoringAsciiCase(f->FieldName(), name)) return *f;
  throw DbError("Table " + HostNameForDisplay(r.file.Path()) + " has no field " + name);
}

int Query::RecNo() const {
  const Result& r = impl_->Open();
  return r.hasRow ? static_cast<int>(r.currentIndex) + 1 : 0;
}

int Query::RecordCount() const {
  Result& r = impl_->Open();
  if (!r.liveCount) {
    // A separate reader counts, so the cursor is not moved; the count is taken once per open
    // result and later changes to the file are not seen.
    RecordReader counter(r.file, r.header);
    r.liveCount = counter.CountLive();
  }
  return static_cast<int>(*r.liveCount);
}
