// The journal of sent registers: one file per operator account that a
// spreadsheet opens (code page 1251, ";" between fields, quoted by the CSV
// rule, a header line, CR LF after every line), one line per event on a
// register's way to the receiving server. A line is appended whole with one
// write and flushed to the disk before Append returns; the file is never
// rewritten. Reading keeps only whole lines that parse: a last line without
// its CR LF (cut by a power loss) and any damaged line are left out.
// FileSendJournal raises InOutError naming the file; SendRecord, which the
// upload uses, never raises: it hands each failure, as the operator's
// text, to JournalProblems, so that a journal never stops a payment. Objects handed to a constructor must outlive the object made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"

enum class SendEvent { NotSent, Started, Sent, Failed, RepeatCancelled };
// The event's word in the journal (1251): "не передан", "передача начата",
// "передан", "ошибка", "повтор отменён".
std::string SendEventText(SendEvent event);

// One line of the journal. Texts are 1251 bytes.
struct JournalLine {
  LocalDateTime when;
  SendEvent event = SendEvent::NotSent;
  std::string registerName;  // on the server
  std::string controlName;   // on the server
  std::string recordCount;   // decimal
  std::string total;         // the total text, "5517.30"
  std::string directory;     // the run's folder
  std::string lists;         // the ticked lists, joined by ","
  std::string registerSha;   // 64 lower-case hex digits, or empty
  std::string controlSha;
  std::string message;  // an error: the step, ": ", the error's text
  bool operator==(const JournalLine&) const = default;
};

// The header line and one line, each with its CR LF.
std::string JournalHeader();
std::string FormatJournalLine(const JournalLine& line);
// The whole lines of a journal's bytes that parse, in file order.
std::vector<JournalLine> ParseJournal(std::string_view bytes);
// "ДД.ММ.ГГГГ" and "ЧЧ:ММ:СС".
std::string JournalDate(const LocalDate& date);
std::string JournalTime(const LocalDateTime& when);

// A register with this digest sent ("передан") at most 7 days before
// `now` (or stamped later than `now`): the latest such line.
std::optional<JournalLine> RecentSend(const std::vector<JournalLine>& lines,
                                      std::string_view registerSha, const LocalDateTime& now);

class SendJournal {
 public:
  virtual ~SendJournal() = default;
  virtual void Append(const JournalLine& line) = 0;
  // Every line, oldest first; none when the journal does not exist yet.
  virtual std::vector<JournalLine> Read() = 0;
};

// The journal file at `path` (host bytes); its folder is made when missing.
class FileSendJournal final : public SendJournal {
 public:
  explicit FileSendJournal(std::string path, FileSystem& fs = HostFileSystem())
      : path_(std::move(path)), fs_(fs) {}
  void Append(const JournalLine& line) override;
  std::vector<JournalLine> Read() override;
  const std::string& Path() const { return path_; }

 private:
  void MakeFolders();
  bool EndsWithLineBreak(uint64_t size);
  [[noreturn]] void Fail(const char* what, int error);

  std::string path_;
  FileSystem& fs_;
};

// The account's journal: "kvoter/journal.csv" in AccountDataFolder().
// Raises InOutError when the account has no data folder.
std::string AccountJournalPath();

// Where the journal's failures go: the window keeps the first text and
// shows it to the operator once, after the run's own dialogs.
class JournalProblems {
 public:
  virtual ~JournalProblems() = default;
  virtual void JournalFailed(const std::string& text) = 0;
};

// One register's entries, as the run's upload writes them: every line
// carries the register's description, stamped with `clock`'s Now.
class SendRecord {
 public:
  SendRecord(SendJournal& journal, JournalProblems& problems, const Clock& clock, JournalLine about)
      : journal_(journal), problems_(problems), clock_(clock), about_(std::move(about)) {}
  void SetRemoteNames(std::string registerName, std::string controlName);
  // Appends the event's line; a failure goes to JournalProblems
  // ("Не удалось записать журнал отправки: <reason>").
  void Note(SendEvent event, const std::string& message = "");
  // The latest send of this register within 7 days; a journal that cannot
  // be read counts as empty ("Не удалось прочитать журнал отправки: ...").
  std::optional<JournalLine> EarlierSend();

 private:
  SendJournal& journal_;
  JournalProblems& problems_;
  const Clock& clock_;
  JournalLine about_;
};
