/*
 * Runs INSERT, UPDATE and CREATE TABLE statements against dBASE tables kept open by a TableCache,
 * each Engine call serialised by one mutex. Each statement resolves its columns against the cached
 * header and encodes its values by the fields' type rules before the file is changed. It then
 * appends one record, rewrites matching records block by block in place, or writes a whole new
 * file atomically. A failure while a cached table's file is being changed makes the cache forget
 * that table, so the next statement reads it afresh.
 */
#include "dbase/engine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "dbase/dbf_format.h"
#include "dbase/dbf_table.h"
#include "dbase/file_io.h"
#include "dbase/table_cache.h"
#include "dbase/table_name.h"
#include "platform/bytes.h"
#include "platform/host_names.h"
#include "platform/text_file.h"

namespace {

// Update reads and writes whole records in blocks of about this many bytes. With 100-byte records
// that is 1048576 / 100 = 10485 records a block.
constexpr size_t kUpdateBlockBytes = 1 << 20;

// Index of the column among the header's shown fields. An unknown name throws a DbError giving the
// name's position in the statement.
int FieldOf(const DbfHeader& h, const SqlName& column, const std::string& path) {
  const int i = h.FindField(column.text);
  if (i < 0)
    throw DbError("Table " + HostNameForDisplay(path) + " has no column " +
                  std::string(column.text) + " (statement position " +
                  std::to_string(column.position) + ")");
  return i;
}

// A table whose append failed (cut short by another program, a full disk)
// is let go, so the next statement reads the file afresh.
void AppendOrLetGo(TableCache& cache, OpenTable& t, const char* record) {
  try {
    t.Append(record);
  } catch (...) {
    cache.Forget(t.Path());
    throw;
  }
}

// The fields an INSERT names, checked for unknown and repeated columns. A
// column list the table saw last is taken as it was resolved then.
void Insert(TableCache& cache, const std::string& directory, const Statement& st) {
  OpenTable& t = cache.Acquire(directory, st.table.text);
  const DbfHeader& h = t.Header();
  const std::string& path = t.Path();
  if (st.columns.size() != st.values.size())
    throw DbError("Insert into " + HostNameForDisplay(path) + " names " +
                  std::to_string(st.columns.size()) + " columns but gives " +
                  std::to_string(st.values.size()) + " values");
  std::string& rec = t.scratch;
  // Built once per open table and reused: every byte a space, the live flag at 0, then each field
  // filled with its type rule's blank character. Columns the INSERT leaves out therefore hold
  // their blank form.
  if (t.blankRecord.empty()) {
    t.blankRecord.assign(h.recordLength, ' ');
    t.blankRecord[0] = dbf::kLiveFlag;
    for (const DbfField& f : h.fields)
      std::memset(&t.blankRecord[f.offset], f.rule->blank, static_cast<size_t>(f.width));
  }
  rec = t.blankRecord;
  // The same column list as last time reuses the resolved fields, skipping the name lookup and the
  // repeat check.
  if (t.SameInsertColumns(st)) {
    for (size_t c = 0; c < st.columns.size(); ++c) {
      const DbfField& field = *t.insertFields[c];
      EncodeValue(field, st.values[c].text, st.values[c].quoted, h.cp866, path, &rec[field.offset]);
    }
    AppendOrLetGo(cache, t, rec.data());
    return;
  }
  std::vector<const DbfField*> fields;
  fields.reserve(st.columns.size());
  uint64_t given = 0;  // columns named so far (the first 64; more are checked by search)
  for (size_t c = 0; c < st.columns.size(); ++c) {
    const int f = FieldOf(h, st.columns[c], path);
    bool twice = false;
    // Example: two columns that both resolve to field 3. The first sets bit 3, and the second
    // finds it set and is refused. Fields at index 64 or more are found by looking up every
    // earlier column again.
    if (f < 64) {
      twice = (given >> f) & 1;
      given |= uint64_t{1} << f;
    } else {
      for (size_t k = 0; k < c; ++k) twice = twice || h.FindField(st.columns[k].text) == f;
    }
    if (twice)
      throw DbError("Insert into " + HostNameForDisplay(path) + " names column " +
                    std::string(st.columns[c].text) + " twice");
    const DbfField& field = h.fields[static_cast<size_t>(f)];
    fields.push_back(&field);
    // Values are encoded as they are resolved. An unknown column, a repeat or a bad value
    // therefore throws before anything is appended and before the column list is kept.
    EncodeValue(field, st.values[c].text, st.values[c].quoted, h.cp866, path, &rec[field.offset]);
  }
  t.KeepInsertColumns(st, std::move(fields));
  AppendOrLetGo(cache, t, rec.data());
}

// The WHERE of an UPDATE, prepared once by the rule of the column's type
// (text by trimmed value in the table's own code page, numbers by value).
class Condition {
 public:
  Condition(const DbfHeader& h, const std::optional<SqlAssignment>& where,
            const std::string& path) {
    if (!where) return;
    field_ = &h.fields[static_cast<size_t>(FieldOf(h, where->column, path))];
    const FieldTypeRule& rule = *field_->rule;
    // A type with no prepare rule cannot be compared at all. Otherwise prepare answers a reason
    // text for a bad value, or null; the value is trimmed of blanks first.
    if (rule.prepare == nullptr)
      throw DbError("Table " + HostNameForDisplay(path) + ", column " + field_->name +
                    ": the engine cannot compare " + rule.description + " fields");
    if (const char* why =
            rule.prepare(TrimBlanks(where->value.text), where->value.quoted, h.cp866, value_))
      throw DbError("Table " + HostNameForDisplay(path) + ", column " + field_->name + ": value '" +
                    std::string(where->value.text) + "' in WHERE " + why);
  }

  bool Matches(const char* record) const {
    if (field_ == nullptr) return true;
    return field_->rule->matches(
        std::string_view(record + field_->offset, static_cast<size_t>(field_->width)),
        field_->decimals, value_);
  }

 private:
  const DbfField* field_ = nullptr;  // none: every row matches
  Comparand value_;
};

void Update(TableCache& cache, const std::string& directory, const Statement& st) {
  OpenTable& t = cache.Acquire(directory, st.table.text);
  const DbfHeader& h = t.Header();
  const std::string& path = t.Path();
  // Every new value encoded (and so checked) before the file is touched.
  struct Change {
    const DbfField* field;
    std::string bytes;
  };
  // Every SET value is encoded into a width-sized copy first, so a bad value stops the statement
  // before any block is read. SET values are checked before the WHERE.
  std::vector<Change> changes;
  for (const SqlAssignment& a : st.sets) {
    const DbfField& field = h.fields[static_cast<size_t>(FieldOf(h, a.column, path))];
    Change c{&field, std::string(static_cast<size_t>(field.width), ' ')};
    EncodeValue(field, a.value.text, a.value.quoted, h.cp866, path, c.bytes.data());
    changes.push_back(std::move(c));
  }
  const Condition condition(h, st.where, path);
  // A block holds at least one record, even when one record is longer than the block size. The
  // buffer holds no more records than the table has, and one when the table is empty.
  const size_t perBlock = std::max<size_t>(1, kUpdateBlockBytes / h.recordLength);
  std::vector<char> block(std::min<size_t>(perBlock, std::max<uint32_t>(h.recordCount, 1)) *
                          h.recordLength);
  bool changed = false;
  try {
    for (uint32_t first = 0; first < h.recordCount;) {
      const size_t n = std::min<size_t>(perBlock, h.recordCount - first);
      const uint64_t at = h.headerLength + static_cast<uint64_t>(first) * h.recordLength;
      const size_t bytes = n * h.recordLength;
      // A short read means the file ends before the header's record count. The error gives the
      // 1-based number of the block's first record.
      if (t.File().ReadAt(at, block.data(), bytes) != bytes)
        throw DbError("Table " + HostNameForDisplay(path) + " ends inside record " +
                      std::to_string(first + 1));
      bool dirty = false;
      for (size_t r = 0; r < n; ++r) {
        char* record = block.data() + r * h.recordLength;
        // Deleted records are never changed. Copies run in SET order, so a column set twice keeps
        // the later value.
        if (record[0] == dbf::kDeletedFlag || !condition.Matches(record)) continue;
        for (const Change& c : changes)
          std::copy_n(c.bytes.data(), c.bytes.size(), record + c.field->offset);
        dirty = true;
      }
      // Only blocks holding a changed record are written back. The header date is stamped only if
      // at least one block was written.
      if (dirty) {
        t.File().WriteAt(at, block.data(), bytes);
        changed = true;
      }
      first += static_cast<uint32_t>(n);
    }
    if (changed) t.StampUpdateDate();
  } catch (...) {
    // Any failure, even after some blocks were written, makes the cache forget the table, so its
    // cached view is not used again.
    cache.Forget(path);
    throw;
  }
}

bool ValidColumnName(std::string_view name) {
  if (name.empty() || name.size() > dbf::kMaxNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The columns of a CREATE TABLE, each checked before the table is written.
std::vector<DbfField> CreateFields(const std::string& path, const Statement& st) {
  const size_t n = st.definitions.size();
  std::vector<DbfField> fields;
  // Starts at 1 for the deletion flag byte, and each field's offset is the running length.
  // Example: widths 10 then 8 give offsets 1 and 11 and records of 19 bytes.
  size_t recordLength = 1;
  for (size_t i = 0; i < n; ++i) {
    const SqlColumnDef& def = st.definitions[i];
    const std::string name(def.name.text);
    auto refuse = [&](const std::string& why) {
      throw DbError("Create table " + HostNameForDisplay(path) + ": column " + name + " " + why);
    };
    if (!ValidColumnName(def.name.text)) refuse("needs a name of 1 to 10 letters, digits or _");
    // Repeats are found without regard to case, by comparing each name with every earlier
    // definition.
    for (size_t k = 0; k < i; ++k)
      if (SameIgnoringAsciiCase(st.definitions[k].name.text, def.name.text))
        refuse("is defined twice");
    const FieldTypeRule& rule = *FindCreatedType(def.numeric ? "NUMERIC" : "CHAR");
    if (const char* why = rule.checkDeclared(def.width, def.decimals)) refuse(why);
    DbfField f;
    f.name = AsciiUpper(name);
    f.type = rule.letter;
    f.rule = &rule;
    f.width = def.width;
    f.decimals = def.decimals;
    f.offset = recordLength;
    fields.push_back(std::move(f));
    recordLength += static_cast<size_t>(def.width);
  }
  if (recordLength > 65535)
    throw DbError("Create table " + HostNameForDisplay(path) + ": records longer than 65535 bytes");
  return fields;
}

void Create(TableCache& cache, FileSystem& files, const std::string& path, const Statement& st) {
  // All columns are checked and the bytes built before the cache forgets the table, so a refused
  // CREATE leaves any cached table as it was.
  const std::string bytes = NewTableBytes(CreateFields(path, st));
  cache.Forget(path);
  try {
    WriteFileAtomically(path, bytes, files);
  } catch (const InOutError& e) {
    // Input/output failures are reported as DbError, like every other statement error.
    throw DbError(e.what());
  }
}

}  // namespace

void Engine::Execute(const std::string& directory, const Statement& st) {
  // The lock is held for the whole statement, so statements on one Engine never interleave.
  std::lock_guard<std::mutex> lock(mutex_);
  switch (st.kind) {
    case SqlKind::Insert:
      return Insert(cache_, directory, st);
    case SqlKind::Update:
      return Update(cache_, directory, st);
    case SqlKind::Create:
      return Create(cache_, files_, ResolveTablePath(files_, directory, st.table.text, false), st);
    case SqlKind::Select:
      throw DbError("A SELECT returns rows: open it instead of executing it");
  }
}

std::string Engine::TableReadyForReading(const std::string& directory, std::string_view name) {
  // The path is resolved before the lock is taken; only the cache step runs under the lock.
  const std::string path = ResolveTablePath(files_, directory, name, true);
  std::lock_guard<std::mutex> lock(mutex_);
  cache_.ReadyForReading(path);
  return path;
}

void Engine::HoldTables(const std::string& directory, const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& name : names) {
    const std::string path = ResolveTablePath(files_, directory, name, false);
    // ResolveTablePath lies outside the try, so a name that cannot be resolved stops the call. Of
    // Hold's errors, only a table in use does the same.
    try {
      cache_.Hold(path);
    } catch (const TableInUseError&) {
      throw;
    } catch (const DbError&) {
      // Anything else is the statement's to report, in its turn.
    }
  }
}

void Engine::CloseTables() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Every cached table is dropped under the lock, so the next statement opens its table afresh.
  cache_.Clear();
}
