#include "dbase/table_cache.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "dbase/dbf_format.h"
#include "dbase/table_name.h"
#include "platform/host_names.h"

namespace {

// The table of the last statement, named again within this interval, is
// taken without looking its path up: an import runs one INSERT per row, and
// a lookup per row would be a system call per row. The mapped header is
// still compared every time; what goes unseen for at most this long is
// another file put at the path or a file grown behind the engine's back, and
// the settling before a SELECT reads the table catches a replacement
// whenever it happened.
constexpr auto kRecheckInterval = std::chrono::milliseconds(10);
// The mapped window at the tail. Each new window costs an unmap and a map,
// so one spans thousands of records of a few hundred bytes; the windows of
// a full cache (8 x 4 MiB) stay small beside the 2 GiB of address space of
// the 32-bit Windows program.
constexpr size_t kTailWindow = 4 << 20;
constexpr uint64_t kGrowStep = 1 << 20;
// Tables kept open at most, unless more are held (a held table is never
// let go before Clear). A run writes its ticked lists and the combined
// table, a handful; the bound keeps handles and mapped windows few when
// statements name many tables one after another.
constexpr size_t kCacheEntries = 8;
constexpr uint64_t kHeadBytes = 4096;  // the mapped start of the file: the header's counts

uint64_t RoundUp(uint64_t n, uint64_t step) { return (n + step - 1) / step * step; }

// Today's header date, looked up again at most once a minute.
void HeaderDate(uint8_t* out) {
  static std::time_t checked = 0;
  static uint8_t date[3];
  const std::time_t now = std::time(nullptr);
  if (now < checked || now - checked >= 60) {
    TodayForHeader(date);
    checked = now;
  }
  std::memcpy(out, date, 3);
}

[[noreturn]] void Replaced(const std::string& path) {
  throw DbError("Table " + HostNameForDisplay(path) +
                " was replaced by another program while the engine held it open");
}

[[noreturn]] void CutShort(const std::string& path) {
  throw DbError("Table " + HostNameForDisplay(path) +
                " was cut short by another program while the engine held it open");
}

}  // namespace

OpenTable::OpenTable(DbFile file) : file_(std::move(file)) {
  identity_ = file_.Identity();
  header_ = ReadHeader(file_, identity_.size);
  dataEnd_ =
      header_.headerLength + static_cast<uint64_t>(header_.recordCount) * header_.recordLength;
  MapHead();
  verified = std::chrono::steady_clock::now();
}

OpenTable::~OpenTable() {
  try {
    CutGrowthPadding();
  } catch (...) {
  }
}

// A mapping must lie within the file, so a short table maps less.
void OpenTable::MapHead() { head_ = MappedRegion(file_, 0, std::min(kHeadBytes, identity_.size)); }

bool OpenTable::SameInode(const FileIdentity& now) const { return SameFileObject(now, identity_); }

bool OpenTable::SameFile(const FileIdentity& now) const {
  return SameFileObject(now, identity_) && now.size == identity_.size;
}

// A header cut off by another program has changed too.
bool OpenTable::HeaderUnchanged() const {
  bool same = false;
  const bool touched = TouchViews(file_.Files(), [&] {
    const auto* h = reinterpret_cast<const uint8_t*>(head_.At(0));
    same = HeaderStillReads(header_, h);
  });
  return touched && same;
}

void OpenTable::Append(const char* record) {
  const size_t length = header_.recordLength;
  if (header_.recordCount == UINT32_MAX)
    throw DbError("Table " + HostNameForDisplay(Path()) + " is full");
  const uint64_t need = dataEnd_ + length + 1;
  bool grown = false;
  if (need > identity_.size) {
    const uint64_t size =
        RoundUp(need + std::max(kGrowStep, identity_.size / 8), MappedRegion::Granularity(file_));
    tail_ = MappedRegion();
    file_.Reserve(size);
    identity_.size = size;
    grown = true;
  }
  if (!tail_.Covers(dataEnd_, length + 1)) {
    const uint64_t step = MappedRegion::Granularity(file_);
    const uint64_t start = dataEnd_ / step * step;
    const uint64_t window = std::max<uint64_t>(kTailWindow, RoundUp(length + 1, step) * 2);
    tail_ = MappedRegion();
    tail_ = MappedRegion(file_, start, std::min(window, identity_.size - start));
    grown = true;
  }
  if (grown) tail_.Prefault(dataEnd_, identity_.size - dataEnd_);
  appended_ = true;
  uint8_t date[3];
  HeaderDate(date);
  const uint32_t count = header_.recordCount + 1;
  const bool written = TouchViews(file_.Files(), [&] {
    char* at = tail_.At(dataEnd_);
    std::memcpy(at, record, length);
    at[length] = static_cast<char>(dbf::kEndOfFile);
    char* head = head_.At(0);
    WriteHeaderDate(reinterpret_cast<uint8_t*>(head), date);
    WriteRecordCount(reinterpret_cast<uint8_t*>(head), count);
  });
  if (!written) CutShort(Path());
  dataEnd_ += length;
  header_.recordCount = count;
}

bool OpenTable::SameInsertColumns(const Statement& st) {
  if (st.headNumber != 0 && st.headNumber == insertHeadNumber_) return true;
  const std::vector<SqlName>& columns = st.columns;
  if (columns.size() != insertColumns_.size()) return false;
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].text != insertColumns_[i]) return false;
  insertHeadNumber_ = st.headNumber;
  return true;
}

void OpenTable::KeepInsertColumns(const Statement& st, std::vector<const DbfField*> fields) {
  insertHeadNumber_ = st.headNumber;
  insertColumns_.clear();
  for (const SqlName& c : st.columns) insertColumns_.emplace_back(c.text);
  insertFields = std::move(fields);
}

void OpenTable::StampUpdateDate() {
  uint8_t date[3];
  HeaderDate(date);
  if (!TouchViews(file_.Files(),
                  [&] { WriteHeaderDate(reinterpret_cast<uint8_t*>(head_.At(0)), date); }))
    CutShort(Path());
}

void OpenTable::CutGrowthPadding() {
  if (!appended_) return;
  const uint64_t end = dataEnd_ + 1;
  tail_ = MappedRegion();
  // Cut only our own padding: a file changed by someone else (another size,
  // or a header that is no longer ours) is left alone.
  // No view may stay on a file while it is cut (Windows refuses).
  if (identity_.size > end && SameFile(file_.Identity()) && HeaderUnchanged()) {
    head_ = MappedRegion();
    try {
      file_.Truncate(end);
      identity_.size = end;
    } catch (...) {
      MapHead();
      throw;
    }
    MapHead();
  }
  appended_ = false;
}

OpenTable& TableCache::Acquire(const std::string& directory, std::string_view name) {
  const auto now = std::chrono::steady_clock::now();
  if (last_ != nullptr && name == lastName_ && directory == lastDirectory_ &&
      now - last_->verified < kRecheckInterval && last_->HeaderUnchanged())
    return *last_;
  last_ = nullptr;
  const std::string path = ResolveTablePath(files_, directory, name, true);
  FileIdentity identity;
  if (!IdentityOfPath(files_, path, identity))
    throw DbError("Table " + HostNameForDisplay(path) + " does not exist");
  OpenTable* table = nullptr;
  bool wasHeld = false;
  for (auto it = tables_.begin(); it != tables_.end(); ++it) {
    OpenTable& open = **it;
    if (open.SameInode(identity)) {
      if (open.SameFile(identity) && open.HeaderUnchanged()) {
        table = &open;
        break;
      }
      // Changed behind our back: a table that grew, or was written in
      // place, is read again (held still, if it was); one cut into the rows
      // it holds lost rows.
      const bool cut = identity.size < open.DataEnd();
      wasHeld = open.held;
      tables_.erase(it);
      if (cut) CutShort(path);
      break;
    }
    if (open.Path() == path) {
      // Another file now has its name: the rows written to the one held
      // are not in it.
      tables_.erase(it);
      Replaced(path);
    }
  }
  if (table == nullptr) {
    if (tables_.size() >= kCacheEntries) {
      const auto unheld =
          std::find_if(tables_.begin(), tables_.end(),
                       [](const std::unique_ptr<OpenTable>& t) { return !t->held; });
      if (unheld != tables_.end()) tables_.erase(unheld);
    }
    bool held = false;
    DbFile file = TakeHeld(path, identity, held);
    tables_.push_back(std::make_unique<OpenTable>(std::move(file)));
    table = tables_.back().get();
    table->held = held || wasHeld;
  }
  table->verified = now;
  last_ = table;
  lastDirectory_ = directory;
  lastName_ = name;
  return *table;
}

// The held file of that identity, taken out of the held ones, or the file
// opened anew.
std::vector<DbFile>::iterator TableCache::FindHeld(const FileIdentity& identity) {
  return std::find_if(held_.begin(), held_.end(),
                      [&](const DbFile& f) { return SameFileObject(f.Identity(), identity); });
}

DbFile TableCache::TakeHeld(const std::string& path, const FileIdentity& identity, bool& held) {
  const auto it = FindHeld(identity);
  held = it != held_.end();
  if (!held) return DbFile(files_, path, DbFile::Mode::ReadWrite);
  DbFile file = std::move(*it);
  held_.erase(it);
  return file;
}

void TableCache::Hold(const std::string& path) {
  FileIdentity identity;
  if (!IdentityOfPath(files_, path, identity)) return;
  for (auto& t : tables_) {
    if (!t->SameInode(identity)) continue;
    t->held = true;
    return;
  }
  if (FindHeld(identity) == held_.end()) held_.emplace_back(files_, path, DbFile::Mode::ReadWrite);
}

void TableCache::ReadyForReading(const std::string& path) {
  FileIdentity identity;
  if (!IdentityOfPath(files_, path, identity)) return;
  for (auto it = tables_.begin(); it != tables_.end(); ++it) {
    OpenTable& held = **it;
    // The last statements may have taken the table without looking at its
    // path; before the table is read as a file, the file must be the one
    // they wrote.
    const bool replaced = !held.SameInode(identity) && held.Path() == path;
    const bool cut = held.SameInode(identity) && identity.size < held.DataEnd();
    if (replaced || cut) {
      tables_.erase(it);
      last_ = nullptr;
      if (cut) CutShort(path);
      Replaced(path);
    }
    if (held.SameInode(identity)) held.CutGrowthPadding();
  }
}

void TableCache::Forget(std::string path) {
  FileIdentity identity;
  const bool exists = IdentityOfPath(files_, path, identity);
  std::erase_if(tables_, [&](const std::unique_ptr<OpenTable>& t) {
    return t->Path() == path || (exists && t->SameInode(identity));
  });
  std::erase_if(held_, [&](const DbFile& f) {
    return f.Path() == path || (exists && SameFileObject(f.Identity(), identity));
  });
  last_ = nullptr;
}

void TableCache::Clear() {
  tables_.clear();
  held_.clear();
  last_ = nullptr;
}
