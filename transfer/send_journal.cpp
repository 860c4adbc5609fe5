/*
 * Writes and reads the journal of register sends as CSV text. JoinLine and Field build each line,
 * and ParseJournal splits the bytes at CR LF and hands each piece to ParseLine, which keeps a line
 * only when all twelve columns are well-formed. FileSendJournal appends through the FileSystem it
 * was given: it makes missing folders, puts the header into an empty file, starts a fresh line
 * after a cut tail, then writes, flushes and closes, raising InOutError on any failure. RecentSend
 * searches parsed lines for a recent send of the same digest. SendRecord stamps lines with its
 * clock and hands journal errors to JournalProblems instead of raising them.
 */
#include "transfer/send_journal.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/account.h"
#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/host_names.h"
#include "platform/text_file.h"

namespace {

// Every parsed line must split into exactly this many fields, the same count as kHeader and the
// list in FormatJournalLine.
constexpr size_t kColumns = 12;
// 604800 seconds; RecentSend compares with <=, so a send exactly 7 days old still counts.
constexpr int64_t kRepeatWindowSeconds = 7 * 24 * 60 * 60;

// The events and their words in the file, as written here (UTF-8).
struct EventWord {
  SendEvent event;
  const char* word;
};
// Looked up both ways: SendEventText goes from event to word, and ParseLine goes from word to
// event after converting each word with Cp1251, since the file holds 1251 bytes.
constexpr EventWord kEvents[] = {
    {SendEvent::NotSent, "не передан"},
    {SendEvent::Started, "передача начата"},
    {SendEvent::Sent, "передан"},
    {SendEvent::Failed, "ошибка"},
    {SendEvent::RepeatCancelled, "повтор отменён"},
};

// The columns' captions, in the file's order (UTF-8).
constexpr const char* kHeader[kColumns] = {
    "Дата",  "Время", "Событие", "Реестр на сервере", "Контрольный файл на сервере", "Записей",
    "Сумма", "Папка", "Списки",  "SHA-256 реестра",   "SHA-256 контрольного файла",  "Сообщение"};

// A field as the CSV rule writes it: quoted, with its quotes doubled, when
// it holds ";" or a quote. A line break inside would split the line, so it
// becomes a space.
std::string Field(std::string text) {
  // Breaks are flattened before the quoting test, so a text with only a line break stays unquoted;
  // for example "a\r\nb" becomes "a  b".
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  // Example: a"b is written as "a""b", and x;y as "x;y".
  if (text.find_first_of(";\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JoinLine(const std::vector<std::string>& fields) {
  std::string line;
  // Example: {"a", "b;c"} gives a;"b;c" followed by CR LF.
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? ";" : "") + Field(fields[i]);
  return line + "\r\n";
}

// The fields of one line (without its CR LF); nullopt when the quoting is
// broken.
std::optional<std::vector<std::string>> SplitFields(std::string_view line) {
  // Starting with one empty field makes an empty line one empty field. The <= bound lets a
  // trailing ";" add a last empty field: "a;" yields "a" and "".
  std::vector<std::string> fields(1);
  size_t i = 0;
  while (i <= line.size()) {
    std::string& field = fields.back();
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return std::nullopt;  // no closing quote
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      // After a closing quote only ";" or the line's end may follow, so "ab"c is refused.
      if (i < line.size() && line[i] != ';') return std::nullopt;
    } else {
      while (i < line.size() && line[i] != ';') {
        // A quote inside an unquoted field means broken quoting.
        if (line[i] == '"') return std::nullopt;
        field += line[i++];
      }
    }
    if (i >= line.size()) break;
    ++i;  // the ";"
    fields.emplace_back();
  }
  return fields;
}

// Exactly `width` decimal digits at `at` of `text`.
bool Digits(std::string_view text, size_t at, size_t width, int& value) {
  if (at + width > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool ParseDate(std::string_view text, LocalDate& date) {
  // Only the exact form DD.MM.YYYY with two-digit day and month and a four-digit year is accepted.
  return text.size() == 10 && text[2] == '.' && text[5] == '.' && Digits(text, 0, 2, date.day) &&
         Digits(text, 3, 2, date.month) && Digits(text, 6, 4, date.year) && date.month >= 1 &&
         date.month <= 12 && date.day >= 1 && date.day <= 31;
}

bool ParseTime(std::string_view text, LocalDateTime& when) {
  // A second of 60 is allowed, so 23:59:60 parses.
  return text.size() == 8 && text[2] == ':' && text[5] == ':' && Digits(text, 0, 2, when.hour) &&
         Digits(text, 3, 2, when.minute) && Digits(text, 6, 2, when.second) && when.hour < 24 &&
         when.minute < 60 && when.second < 61;
}

bool IsDigest(std::string_view text) {
  // An empty digest is valid, as the header allows. Otherwise upper-case hex digits are refused,
  // so a digest must be written in lower case to be read back.
  if (text.empty()) return true;
  if (text.size() != 64) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool IsCount(std::string_view text) {
  // Only the characters are checked: an empty count passes, and so do any number of digits.
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<JournalLine> ParseLine(std::string_view text) {
  // A whole line holds no NUL (a block the disk lost) and no line break.
  if (text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
    return std::nullopt;
  const auto fields = SplitFields(text);
  if (!fields || fields->size() != kColumns) return std::nullopt;
  const std::vector<std::string>& f = *fields;
  JournalLine line;
  if (!ParseDate(f[0], line.when.date) || !ParseTime(f[1], line.when)) return std::nullopt;
  bool known = false;
  for (const EventWord& e : kEvents)
    if (f[2] == Cp1251(e.word)) {
      line.event = e.event;
      known = true;
    }
  // The total (f[6]) and the text columns are kept as they stand, without checks.
  if (!known || !IsCount(f[5]) || !IsDigest(f[9]) || !IsDigest(f[10])) return std::nullopt;
  line.registerName = f[3];
  line.controlName = f[4];
  line.recordCount = f[5];
  line.total = f[6];
  line.directory = f[7];
  line.lists = f[8];
  line.registerSha = f[9];
  line.controlSha = f[10];
  line.message = f[11];
  return line;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysOf(const LocalDate& date) {
  using namespace std::chrono;
  // Uses std::chrono's civil calendar, so month lengths and leap years come out right; for example
  // 1970-01-02 gives 1.
  return sys_days(year(date.year) / month(static_cast<unsigned>(date.month)) /
                  day(static_cast<unsigned>(date.day)))
      .time_since_epoch()
      .count();
}

int64_t SecondsOf(const LocalDateTime& when) {
  // Example: 01.01.1970 10:00:00 gives 0 * 86400 + 36000 = 36000.
  return DaysOf(when.date) * 86400 + when.hour * 3600 + when.minute * 60 + when.second;
}

// The folder a path is in, without a trailing separator but for a root
// ("/", "C:\"); empty for a bare name.
std::string FolderOf(std::string_view path) {
  // Trailing separators are dropped first, so a path ending in a separator gives the folder above
  // it. Example: "/a/b/c.csv" is cut after "/a/b/" and returns "/a/b".
  const std::string_view folder = WithoutTrailingSeparators(path);
  size_t cut = folder.size();
  while (cut > 0 && !IsPathSeparator(folder[cut - 1])) --cut;
  if (cut == 0) return "";
  return std::string(WithoutTrailingSeparators(folder.substr(0, cut)));
}

}  // namespace

std::string SendEventText(SendEvent event) {
  for (const EventWord& e : kEvents)
    if (e.event == event) return Cp1251(e.word);
  // Any value outside kEvents gets no word.
  return "";
}

std::string JournalDate(const LocalDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day, date.month, date.year);
  return text;
}

std::string JournalTime(const LocalDateTime& when) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", when.hour, when.minute, when.second);
  return text;
}

std::string JournalHeader() {
  std::vector<std::string> fields;
  for (const char* caption : kHeader) fields.push_back(Cp1251(caption));
  return JoinLine(fields);
}

std::string FormatJournalLine(const JournalLine& line) {
  return JoinLine({JournalDate(line.when.date), JournalTime(line.when), SendEventText(line.event),
                   line.registerName, line.controlName, line.recordCount, line.total,
                   line.directory, line.lists, line.registerSha, line.controlSha, line.message});
}

// The header line fails ParseDate and is dropped like any damaged line, so the result holds data
// lines only.
std::vector<JournalLine> ParseJournal(std::string_view bytes) {
  std::vector<JournalLine> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string_view::npos) break;  // what follows was cut short
    if (auto line = ParseLine(bytes.substr(start, end - start))) lines.push_back(std::move(*line));
    start = end + 2;
  }
  return lines;
}

std::optional<JournalLine> RecentSend(const std::vector<JournalLine>& lines,
                                      std::string_view registerSha, const LocalDateTime& now) {
  std::optional<JournalLine> found;
  // An empty digest never matches, even against lines whose digest is also empty.
  if (registerSha.empty()) return found;
  // A line stamped after now gives a negative difference and stays in the window. The >= lets the
  // later of two equal stamps in file order win.
  for (const JournalLine& line : lines)
    if (line.event == SendEvent::Sent && line.registerSha == registerSha &&
        SecondsOf(now) - SecondsOf(line.when) <= kRepeatWindowSeconds &&
        (!found || SecondsOf(line.when) >= SecondsOf(found->when)))
      found = line;
  return found;
}

// FileSendJournal

void FileSendJournal::Fail(const char* what, int error) {
  throw InOutError(std::string(what) + " " + HostNameForDisplay(path_) + ": " + ErrorText(error));
}

void FileSendJournal::MakeFolders() {
  const std::string folder(FolderOf(path_));
  // Anything already at the folder's path ends the work; if that is a file, the open in Append
  // fails instead.
  if (folder.empty() || fs_.KindOf(folder, true) != PathKind::Nothing) return;
  std::vector<std::string> missing{folder};
  // Walks up from the deepest missing folder, stopping at a parent that exists or at a root, where
  // FolderOf returns its own argument.
  while (true) {
    const std::string parent(FolderOf(missing.back()));
    if (parent.empty() || parent == missing.back() || fs_.KindOf(parent, true) != PathKind::Nothing)
      break;
    missing.push_back(parent);
  }
  // Creates the outermost folder first so that each parent exists; EEXIST is accepted, in case the
  // folder appears meanwhile.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (const int error = fs_.MakeFolder(*it, true); error != 0 && error != EEXIST)
      throw InOutError("Cannot create folder " + HostNameForDisplay(*it) + ": " + ErrorText(error));
}

// Needs size >= 2, since it reads at size - 2; Append checks that before calling. The handle is
// closed before any error is raised.
bool FileSendJournal::EndsWithLineBreak(uint64_t size) {
  FileHandle handle = kNoFile;
  if (const int error = fs_.OpenForReading(path_, handle)) Fail("Cannot open file", error);
  char tail[2] = {};
  size_t got = 0;
  const int error = fs_.ReadAt(handle, size - 2, tail, 2, got);
  fs_.Close(handle);
  if (error != 0) Fail("Cannot read file", error);
  return got == 2 && tail[0] == '\r' && tail[1] == '\n';
}

void FileSendJournal::Append(const JournalLine& line) {
  MakeFolders();
  FileHandle handle = kNoFile;
  if (const int error = fs_.OpenForAppend(path_, handle)) Fail("Cannot open file", error);
  // Closes the handle if anything below raises; it is cleared before the last Close so that close
  // happens once and its error is reported.
  struct Closer {
    FileSystem& fs;
    FileHandle& handle;
    ~Closer() {
      if (handle != kNoFile) fs.Close(handle);
    }
  } closer{fs_, handle};
  FileIdentity identity;
  if (const int error = fs_.Identity(handle, identity)) Fail("Cannot read file", error);
  std::string bytes;
  if (identity.size == 0) {
    bytes = JournalHeader();
  } else if (identity.size < 2 || !EndsWithLineBreak(identity.size)) {
    // The last line was cut short: it stays cut, on a line of its own.
    bytes = "\r\n";
  }
  // Header or break and the line go out in one Write.
  bytes += FormatJournalLine(line);
  if (const int error = fs_.Write(handle, bytes.data(), bytes.size()))
    Fail("Cannot write file", error);
  if (const int error = fs_.Flush(handle)) Fail("Cannot write file", error);
  const FileHandle open = handle;
  handle = kNoFile;
  if (const int error = fs_.Close(open)) Fail("Cannot write file", error);
}

std::vector<JournalLine> FileSendJournal::Read() {
  // A missing journal reads as empty without creating any folder.
  if (fs_.KindOf(path_, true) == PathKind::Nothing) return {};
  return ParseJournal(ReadFileBytes(path_, fs_));
}

std::string AccountJournalPath() {
  return JoinPath(JoinPath(AccountDataFolder(), "kvoter"), "journal.csv");
}

// SendRecord

void SendRecord::SetRemoteNames(std::string registerName, std::string controlName) {
  about_.registerName = std::move(registerName);
  about_.controlName = std::move(controlName);
}

void SendRecord::Note(SendEvent event, const std::string& message) {
  // A copy of about_, so names set by SetRemoteNames appear only in lines noted afterwards.
  JournalLine line = about_;
  line.when = clock_.Now();
  line.event = event;
  line.message = message;
  try {
    journal_.Append(line);
  } catch (const std::exception& e) {
    problems_.JournalFailed(Cp1251("Не удалось записать журнал отправки: ") + e.what());
  }
}

std::optional<JournalLine> SendRecord::EarlierSend() {
  try {
    // An unreadable journal returns nullopt, the same as finding no earlier send.
    return RecentSend(journal_.Read(), about_.registerSha, clock_.Now());
  } catch (const std::exception& e) {
    problems_.JournalFailed(Cp1251("Не удалось прочитать журнал отправки: ") + e.what());
    return std::nullopt;
  }
}
