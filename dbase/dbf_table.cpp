/*
 * Reads a dBASE header and refuses damaged or foreign files with a DbError that names the file,
 * builds the bytes of a new empty table, reads records in blocks and encodes single values.
 * ReadHeader runs every check before any record is read: the version, the header length, each
 * descriptor through ReadDescriptor, record length against the sum of field widths, the claimed
 * count against the file size, and any whole record beyond that count. RecordReader then uses the
 * checked header to fetch batches of whole records with one ReadAt each and skips deleted ones.
 * When the count is reached, it checks that the path still names the file that was read.
 */
#include "dbase/dbf_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "dbase/dbf_format.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/host_names.h"

namespace {

// 1 << 18 is 262,144 bytes per read; for 128-byte records that is 2048 records.
constexpr size_t kBlockBytes = 1 << 18;

[[noreturn]] void NotDbase(const DbFile& file, const std::string& why) {
  throw DbError("File " + HostNameForDisplay(file.Path()) + " is not a dBASE table: " + why);
}

// Keeps only the low eight bits: 0 gives "0x00" and 'Z' gives "0x5A".
std::string Hex(unsigned v) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

// number is 1-based and is used only in messages; offset is where the field starts in a record,
// with 0 being the deletion flag. The stored offset bytes 12 to 15 are ignored.
DbfField ReadDescriptor(const DbFile& file, const uint8_t* d, size_t number, size_t offset) {
  DbfField f;
  const char* name = reinterpret_cast<const char*>(d + dbf::kFieldName.offset);
  // The name ends at its first zero, or after all 11 bytes if there is none, and trailing blanks
  // are then trimmed; "FAMILYNAMES" keeps 11 bytes and is refused below.
  size_t n = 0;
  while (n < dbf::kFieldName.width && name[n] != '\0') ++n;
  while (n > 0 && name[n - 1] == ' ') --n;
  f.name.assign(name, n);
  const std::string which = "field " + std::to_string(number);
  if (f.name.empty()) NotDbase(file, which + " has no name");
  // Ten bytes at most and a zero after them: a name filling all eleven is
  // a descriptor out of place.
  if (f.name.size() > dbf::kMaxNameLength)
    NotDbase(file, which + " has a name of " + std::to_string(f.name.size()) +
                       " bytes without its terminating zero");
  // Only bytes below 0x20 are refused; the unsigned cast lets bytes from 0x80 up through.
  for (char c : f.name)
    if (static_cast<uint8_t>(c) < 0x20) NotDbase(file, which + " has a name with control bytes");
  f.type = static_cast<char>(d[dbf::kFieldType.offset]);
  f.rule = FindFieldType(f.type);
  if (f.rule == nullptr)
    NotDbase(file,
             which + " (" + f.name + ") has unknown type " + Hex(static_cast<uint8_t>(f.type)));
  f.width = static_cast<int>(dbf::GetUnsigned(d, dbf::kFieldLength));
  f.decimals = static_cast<int>(dbf::GetUnsigned(d, dbf::kFieldDecimals));
  // A field with this flag still takes up record bytes and advances offset, but FindField never
  // matches it.
  f.system = (d[dbf::kFieldFlags.offset] & dbf::kSystemFieldFlag) != 0;
  if (f.width == 0) NotDbase(file, which + " (" + f.name + ") has length 0");
  f.offset = offset;
  return f;
}

// After the records the header counts a file holds one end-of-file mark,
// the zero bytes this engine reserves ahead of its appends (cut when the
// table is let go) or a tail shorter than a record. A whole record more is
// a count that fell behind its records: reading by the count would drop
// them without a word, so the table is refused.
void RefuseRecordsBeyondTheCount(const DbFile& file, const DbfHeader& h, uint64_t end,
                                 uint64_t fileSize) {
  // ReadHeader has already checked that end ≤ fileSize, so this difference cannot wrap; a
  // remainder shorter than one record needs no further check.
  if (fileSize - end < h.recordLength) return;
  // One byte more than a record, so that a leading 0x1A mark can be stepped over and a whole
  // record still examined.
  std::vector<char> next(h.recordLength + 1);
  const size_t got = file.ReadAt(end, next.data(), next.size());
  const size_t mark = got > 0 && static_cast<uint8_t>(next[0]) == dbf::kEndOfFile ? 1 : 0;
  if (got < mark + h.recordLength) return;
  // Only the first record after the count (and after any mark) is examined; if it is all zeros, it
  // counts as reserved padding and the table is accepted.
  if (std::all_of(next.begin() + static_cast<std::ptrdiff_t>(mark),
                  next.begin() + static_cast<std::ptrdiff_t>(mark + h.recordLength),
                  [](char c) { return c == '\0'; }))
    return;
  // Counts whole records in everything after the header, minus the mark. One record appended after
  // the mark: (1026 − 1 − 257) / 128 = 6. Five records appended with no mark: (1538 − 257) / 128 =
  // 10.
  const uint64_t whole = (fileSize - mark - h.headerLength) / h.recordLength;
  throw DbError("Table " + HostNameForDisplay(file.Path()) +
                ": the record count in its header is " + std::to_string(h.recordCount) +
                ", but the file holds " + std::to_string(whole) + " whole records of " +
                std::to_string(h.recordLength) + " bytes");
}

}  // namespace

// Returns the index into fields, system fields included, of the first visible field whose name
// matches ignoring ASCII case, or -1 if there is none.
int DbfHeader::FindField(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (!fields[i].system && SameIgnoringAsciiCase(fields[i].name, name))
      return static_cast<int>(i);
  return -1;
}

DbfHeader ReadHeader(const DbFile& file, uint64_t fileSize) {
  uint8_t head[dbf::kHeaderSize];
  if (fileSize < dbf::kHeaderSize || file.ReadAt(0, head, sizeof head) != sizeof head)
    NotDbase(file, "it is shorter than a table header (" + std::to_string(fileSize) + " bytes)");
  DbfHeader h;
  h.version = head[dbf::kVersion.offset];
  if (dbf::FindVersion(h.version) == nullptr)
    NotDbase(file, "unknown version byte " + Hex(h.version));
  h.recordCount = dbf::GetUnsigned(head, dbf::kRecordCount);
  h.headerLength = dbf::GetUnsigned(head, dbf::kHeaderLength);
  h.recordLength = dbf::GetUnsigned(head, dbf::kRecordLength);
  h.language = head[dbf::kLanguageDriver.offset];
  h.cp866 = std::find(std::begin(dbf::kLanguages866), std::end(dbf::kLanguages866), h.language) !=
            std::end(dbf::kLanguages866);
  // The minimum of 32 + 32 + 1 = 65 bytes is one header, one descriptor and the terminator.
  if (h.headerLength < dbf::kHeaderSize + dbf::kDescriptorSize + 1)
    NotDbase(file, "header length " + std::to_string(h.headerLength) + " is too small");
  if (h.headerLength > fileSize)
    NotDbase(file, "header length " + std::to_string(h.headerLength) + " exceeds the file size " +
                       std::to_string(fileSize));
  // This allocation is limited by the checks above: at most the real file size and at most 65,535
  // bytes.
  std::vector<uint8_t> all(h.headerLength);
  if (file.ReadAt(0, all.data(), all.size()) != all.size())
    NotDbase(file, "the header cannot be read whole");
  size_t pos = dbf::kHeaderSize;
  size_t offset = 1;
  // The loop stops at 0x0D or at the end of the header; a descriptor that does not fit wholly
  // inside the header length is refused at once. With 7 fields and a 257-byte header, the
  // terminator sits at 32 + 7 × 32 = 256.
  while (pos < h.headerLength && all[pos] != dbf::kTerminator) {
    if (pos + dbf::kDescriptorSize > h.headerLength)
      NotDbase(file, "the field descriptors have no 0x0D terminator within the header length " +
                         std::to_string(h.headerLength));
    DbfField f = ReadDescriptor(file, &all[pos], h.fields.size() + 1, offset);
    offset += static_cast<size_t>(f.width);
    h.fields.push_back(std::move(f));
    pos += dbf::kDescriptorSize;
  }
  // The loop ran off the header without meeting 0x0D.
  if (pos >= h.headerLength)
    NotDbase(file, "the field descriptors have no 0x0D terminator within the header length " +
                       std::to_string(h.headerLength));
  // A 0x0D at byte 32 leaves fields empty.
  if (h.fields.empty()) NotDbase(file, "it declares no fields");
  // offset is now 1 plus the sum of the widths; widening one 20-byte field to 21 gives 129,
  // against a stored 128.
  if (offset != h.recordLength)
    NotDbase(file, "record length " + std::to_string(h.recordLength) +
                       " does not match its fields (" + std::to_string(offset) +
                       " bytes with the deletion flag)");
  // Checked against the real size before any record is read.
  const uint64_t needed = h.headerLength + static_cast<uint64_t>(h.recordCount) * h.recordLength;
  // The product is computed in 64 bits, so 10^9 records × 128 bytes (1.28 × 10^11) cannot wrap;
  // this check refuses it against a 1 GiB file.
  if (needed > fileSize)
    NotDbase(file, "the header claims " + std::to_string(h.recordCount) + " records of " +
                       std::to_string(h.recordLength) + " bytes, but the file holds only " +
                       std::to_string(fileSize) + " bytes");
  RefuseRecordsBeyondTheCount(file, h, needed, fileSize);
  return h;
}

// Header, descriptors, 0x0D and a 0x1A mark with no records. Names are cut to 10 bytes, so the
// zero fill supplies each terminating zero. Each f.offset is written as the caller gives it, while
// the record length is summed from the widths separately.
std::string NewTableBytes(const std::vector<DbfField>& fields) {
  const size_t headerLength = dbf::kHeaderSize + fields.size() * dbf::kDescriptorSize + 1;
  std::string bytes(headerLength + 1, '\0');
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  size_t recordLength = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const DbfField& f = fields[i];
    uint8_t* d = b + dbf::kHeaderSize + i * dbf::kDescriptorSize;
    std::copy_n(f.name.data(), std::min(f.name.size(), dbf::kMaxNameLength),
                reinterpret_cast<char*>(d + dbf::kFieldName.offset));
    d[dbf::kFieldType.offset] = static_cast<uint8_t>(f.type);
    dbf::PutUnsigned(d, dbf::kFieldOffset, static_cast<uint32_t>(f.offset));
    dbf::PutUnsigned(d, dbf::kFieldLength, static_cast<uint32_t>(f.width));
    dbf::PutUnsigned(d, dbf::kFieldDecimals, static_cast<uint32_t>(f.decimals));
    recordLength += static_cast<size_t>(f.width);
  }
  b[dbf::kVersion.offset] = dbf::kVersionDbase3;
  TodayForHeader(b + dbf::kUpdateYear.offset);
  dbf::PutUnsigned(b, dbf::kRecordCount, 0);
  dbf::PutUnsigned(b, dbf::kHeaderLength, static_cast<uint32_t>(headerLength));
  dbf::PutUnsigned(b, dbf::kRecordLength, static_cast<uint32_t>(recordLength));
  b[dbf::kLanguageDriver.offset] = dbf::kLanguage1251;
  b[headerLength - 1] = dbf::kTerminator;
  b[headerLength] = dbf::kEndOfFile;
  return bytes;
}

// A block holds only whole records, and always at least one; with 117-byte records it holds 2240
// of them, which is 262,080 bytes.
RecordReader::RecordReader(const DbFile& file, const DbfHeader& header)
    : file_(file), header_(header) {
  const size_t records = std::max<size_t>(1, kBlockBytes / header.recordLength);
  block_.resize(records * header.recordLength);
}

void RecordReader::Rewind() {
  next_ = 0;
  inBlock_ = 0;
  position_ = 0;
}

// Reads the next batch of up to perBlock records starting at next_; returns false once all
// recordCount records have been read.
bool RecordReader::Fill() {
  if (next_ >= header_.recordCount) {
    // The rows read are the table's only while its name still names the
    // file they were read from.
    FileIdentity now;
    // The identity check runs only when reading reaches the count, so a caller that stops early
    // never gets this check.
    const FileIdentity read = file_.Identity();
    if (!IdentityOfPath(file_.Files(), file_.Path(), now) || !SameFileObject(now, read))
      throw DbError("Table " + HostNameForDisplay(file_.Path()) +
                    " was replaced or removed by another program while it was read");
    return false;
  }
  const size_t perBlock = block_.size() / header_.recordLength;
  const size_t want = std::min<size_t>(perBlock, header_.recordCount - next_);
  const uint64_t at = header_.headerLength + static_cast<uint64_t>(next_) * header_.recordLength;
  const size_t bytes = want * header_.recordLength;
  // Fewer bytes than expected means the file got shorter after ReadHeader checked its size.
  if (file_.ReadAt(at, block_.data(), bytes) != bytes)
    throw DbError("Table " + HostNameForDisplay(file_.Path()) + " ends inside record " +
                  std::to_string(next_ + 1) + ": the file was shortened while it was read");
  next_ += static_cast<uint32_t>(want);
  inBlock_ = want;
  position_ = 0;
  return true;
}

// Only a '*' flag marks a record as deleted; any other first byte is treated as live. The returned
// pointer is valid only until the next call that triggers a Fill.
const char* RecordReader::NextLive() {
  for (;;) {
    while (position_ < inBlock_) {
      const char* record = block_.data() + position_ * header_.recordLength;
      ++position_;
      if (record[0] != dbf::kDeletedFlag) return record;
    }
    if (!Fill()) return nullptr;
  }
}

// Makes a full pass, which also reaches the identity check, and rewinds both before and after so
// the caller starts again from the first record.
uint32_t RecordReader::CountLive() {
  Rewind();
  uint32_t live = 0;
  while (NextLive() != nullptr) ++live;
  Rewind();
  return live;
}

// The field's encode rule writes straight into dest and fills why when it refuses; a rule without
// encode, or a refusal, throws with the table, the column and the value.
void EncodeValue(const DbfField& field, std::string_view text, bool quoted, bool cp866,
                 const std::string& table, char* dest) {
  std::string why;
  if (field.rule->encode == nullptr)
    why = std::string("cannot be stored: the engine does not write ") + field.rule->description +
          " fields";
  else if (field.rule->encode(text, quoted, cp866, field.width, field.decimals, dest, why))
    return;
  throw DbError("Table " + HostNameForDisplay(table) + ", column " + field.name + ": value '" +
                std::string(text) + "' " + why);
}

// The year is stored as its offset from 1900 in one byte, followed by the month and day bytes.
void TodayForHeader(uint8_t out[3]) {
  const LocalDate today = LocalToday();
  out[0] = static_cast<uint8_t>(today.year - 1900);
  out[1] = static_cast<uint8_t>(today.month);
  out[2] = static_cast<uint8_t>(today.day);
}
