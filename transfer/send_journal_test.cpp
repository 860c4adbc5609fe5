// The journal of sent registers on its own: the file's bytes, reading back
// past damage, the folder made on the way, the look-up of an earlier send,
// failures handed on instead of raised, and the account's path.
#include "transfer/send_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file_system_fake.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kShaA(64, 'a');
const std::string kShaB(64, 'b');

LocalDateTime At(int day, int hour = 10, int minute = 0, int second = 0) {
  return {{2026, 12, day}, hour, minute, second};
}

JournalLine Line(SendEvent event, LocalDateTime when = At(14), std::string sha = kShaA) {
  JournalLine line;
  line.when = when;
  line.event = event;
  line.registerName = "74930537.s05";
  line.controlName = "74930537.k05";
  line.recordCount = "5";
  line.total = "5517.30";
  line.directory = Cp1251("/home/оператор/списки");
  line.lists = "PENS1.DBF,PENS2.DBF";
  line.registerSha = sha;
  line.controlSha = kShaB;
  return line;
}

class JournalFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return (dir_.Path() / "data" / "kvoter" / "journal.csv").string(); }
  std::string Bytes() const { return ReadBytes(Path()); }
  TempDir dir_;
};

// The bytes a spreadsheet reads: a header once, 1251 texts, ";" between
// fields, the CSV rule's quotes where a text holds ";" or a quote, a line
// break inside a text flattened, CR LF after every line; the missing
// folders are made on the way, and each line only adds to the file.
TEST_F(JournalFileTest, LinesAreAppendedWholeInTheSpreadsheetsFormat) {
  FileSendJournal journal(Path());
  JournalLine first = Line(SendEvent::Started, At(3, 9, 5, 7));
  first.directory = Cp1251("C:\\Списки; \"мартовские\"");
  first.message = "line one\r\nline two";
  journal.Append(first);
  const std::string once = Bytes();
  journal.Append(Line(SendEvent::Sent));

  const std::string bytes = Bytes();
  EXPECT_EQ(bytes.substr(0, once.size()), once);
  EXPECT_EQ(bytes,
            Cp1251("Дата;Время;Событие;Реестр на сервере;Контрольный файл на сервере;Записей;"
                   "Сумма;Папка;Списки;SHA-256 реестра;SHA-256 контрольного файла;Сообщение\r\n"
                   "03.12.2026;09:05:07;передача начата;74930537.s05;74930537.k05;5;5517.30;"
                   "\"C:\\Списки; \"\"мартовские\"\"\";PENS1.DBF,PENS2.DBF;") +
                kShaA + ";" + kShaB + ";line one  line two\r\n" +
                Cp1251("14.12.2026;10:00:00;передан;74930537.s05;74930537.k05;5;5517.30;"
                       "/home/оператор/списки;PENS1.DBF,PENS2.DBF;") +
                kShaA + ";" + kShaB + ";\r\n");

  first.message = "line one  line two";
  const std::vector<JournalLine> read = journal.Read();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], first);
  EXPECT_EQ(read[1], Line(SendEvent::Sent));
}

// A line cut short by a power loss, or damaged, is left out; the lines
// around it are read. A line appended after a cut one stands on a line of
// its own: the cut one then counts only when nothing but its CR LF was
// lost (every column whole), since its event did happen.
TEST_F(JournalFileTest, CutAndDamagedLinesAreLeftOut) {
  const std::string good = FormatJournalLine(Line(SendEvent::Sent));
  const std::string later = FormatJournalLine(Line(SendEvent::NotSent, At(15)));
  const struct {
    const char* name;
    std::string bytes;
    size_t lines;       // read back
    size_t linesAfter;  // read back after one more line is appended
  } cases[] = {
      {"the last line without its CR LF", JournalHeader() + good + good.substr(0, good.size() - 2),
       1, 3},
      {"the last line cut inside a digest", JournalHeader() + good + good.substr(0, 120), 1, 2},
      {"the last line cut inside a quoted text",
       JournalHeader() + good + good.substr(0, 20) + "\"abc", 1, 2},
      {"the last line without its LF", JournalHeader() + good + good.substr(0, good.size() - 1), 1,
       2},
      {"a line of zeros where the disk lost it",
       JournalHeader() + std::string(40, '\0') + "\r\n" + good, 1, 2},
      {"a short digest",
       JournalHeader() + Cp1251("14.12.2026;10:00:00;передан;a;b;5;1.00;d;l;abc;;\r\n"), 0, 1},
      {"an unknown event",
       JournalHeader() + Cp1251("14.12.2026;10:00:00;отправлен;a;b;5;1.00;d;l;;;\r\n"), 0, 1},
      {"a field too many", JournalHeader() + good.substr(0, good.size() - 2) + ";x\r\n", 0, 1},
      {"a bad date", JournalHeader() + "32.12.2026" + good.substr(10), 0, 1},
      {"only the header", JournalHeader(), 0, 1},
      {"nothing", "", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(fs::path(Path()).parent_path());
    WriteBytes(Path(), c.bytes);
    FileSendJournal journal(Path());
    EXPECT_EQ(journal.Read().size(), c.lines);
    journal.Append(Line(SendEvent::NotSent, At(15)));
    const std::vector<JournalLine> after = journal.Read();
    ASSERT_EQ(after.size(), c.linesAfter);
    EXPECT_EQ(after.back(), Line(SendEvent::NotSent, At(15)));
    const std::string bytes = Bytes();
    EXPECT_EQ(bytes.substr(0, c.bytes.size()), c.bytes);  // nothing rewritten
    EXPECT_EQ(bytes.substr(bytes.size() - later.size()), later);
    if (c.bytes.empty()) {
      EXPECT_EQ(bytes, JournalHeader() + later);
    }
  }
}

TEST_F(JournalFileTest, AJournalNotYetWrittenIsEmpty) {
  EXPECT_TRUE(FileSendJournal(Path()).Read().empty());
  EXPECT_FALSE(fs::exists(dir_.Path() / "data"));
}

// What stops a line from reaching the disk is raised, naming the journal.
TEST_F(JournalFileTest, AJournalThatCannotBeWrittenRaisesNamingIt) {
  FailingFileSystem failing;
  const struct {
    const char* name;
    FailingFileSystem::FailAt at;
    const char* reason;
  } cases[] = {
      {"the disk full", FailingFileSystem::FailAt::Write, "No space left on device"},
      {"the flush to disk", FailingFileSystem::FailAt::Flush, "Input/output error"},
      {"the file not made", FailingFileSystem::FailAt::Create, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    failing.fail_at = c.at;
    FileSendJournal journal(Path(), failing);
    const std::string error = MessageOf([&] { journal.Append(Line(SendEvent::Sent)); });
    EXPECT_THAT(error, HasSubstr(Path()));
    EXPECT_THAT(error, HasSubstr(c.reason));
  }
  // A file where the journal's folder should be: nothing to read yet,
  // nothing can be written.
  WriteBytes(dir_.Path() / "blocked", "x");
  FileSendJournal blocked((dir_.Path() / "blocked" / "kvoter" / "journal.csv").string());
  EXPECT_THAT(MessageOf([&] { blocked.Append(Line(SendEvent::Sent)); }), HasSubstr("blocked"));
  EXPECT_TRUE(blocked.Read().empty());
  // A folder where the journal should be: it can be neither read nor written.
  fs::create_directories(dir_.Path() / "folder" / "journal.csv");
  FileSendJournal folder((dir_.Path() / "folder" / "journal.csv").string());
  EXPECT_THROW(folder.Append(Line(SendEvent::Sent)), InOutError);
  EXPECT_THROW(folder.Read(), InOutError);
}

// The guard's look-up: the latest "передан" of the same register within
// 7 days of now.
TEST(RecentSendTest, FindsTheLatestSendOfTheSameRegisterWithinSevenDays) {
  const LocalDateTime now = At(14, 10);
  const struct {
    const char* name;
    std::vector<JournalLine> lines;
    std::optional<LocalDateTime> found;
  } cases[] = {
      {"sent an hour ago", {Line(SendEvent::Sent, At(14, 9))}, At(14, 9)},
      {"sent 7 days ago to the second", {Line(SendEvent::Sent, At(7, 10))}, At(7, 10)},
      {"sent 7 days and a second ago", {Line(SendEvent::Sent, At(7, 9, 59, 59))}, std::nullopt},
      {"sent 8 days ago", {Line(SendEvent::Sent, At(6, 10))}, std::nullopt},
      {"another register", {Line(SendEvent::Sent, At(14, 9), kShaB)}, std::nullopt},
      {"only started, failed, refused or not sent",
       {Line(SendEvent::Started, At(14, 9)), Line(SendEvent::Failed, At(14, 9)),
        Line(SendEvent::NotSent, At(14, 9)), Line(SendEvent::RepeatCancelled, At(14, 9))},
       std::nullopt},
      {"stamped later than now (the clock set back)", {Line(SendEvent::Sent, At(20))}, At(20)},
      {"the latest of several",
       {Line(SendEvent::Sent, At(10)), Line(SendEvent::Sent, At(13)),
        Line(SendEvent::Sent, At(12))},
       At(13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = RecentSend(c.lines, kShaA, {{2026, 12, 14}, 10, 0, 0});
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (found) {
      EXPECT_EQ(found->when, *c.found);
    }
  }
  EXPECT_FALSE(RecentSend({Line(SendEvent::Sent, now, "")}, "", now));
  // Across a month's and a year's end.
  EXPECT_TRUE(RecentSend({Line(SendEvent::Sent, {{2026, 11, 28}, 12, 0, 0})}, kShaA,
                         {{2026, 12, 3}, 12, 0, 0}));
  EXPECT_TRUE(RecentSend({Line(SendEvent::Sent, {{2026, 12, 27}, 12, 0, 0})}, kShaA,
                         {{2027, 1, 3}, 12, 0, 0}));
  EXPECT_FALSE(RecentSend({Line(SendEvent::Sent, {{2026, 12, 26}, 12, 0, 0})}, kShaA,
                          {{2027, 1, 3}, 12, 0, 0}));
}

// The run's side: lines carry the register's description, the clock's
// moment and the remote names once known; a journal that fails is told
// in the operator's words and never raised, and one that cannot be read
// counts as empty.
class ProblemsSeen : public JournalProblems {
 public:
  void JournalFailed(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

TEST_F(JournalFileTest, ARecordWritesTheRegistersLinesAndNeverRaises) {
  FileSendJournal journal(Path());
  ProblemsSeen problems;
  FakeClock clock("9:05:37", At(14, 9, 5, 37));
  JournalLine about = Line(SendEvent::NotSent);
  about.registerName = about.controlName = "";
  SendRecord record(journal, problems, clock, about);
  EXPECT_FALSE(record.EarlierSend());
  record.SetRemoteNames("74930537.s05", "74930537.k05");
  record.Note(SendEvent::Sent);
  clock.Set("9:06:00", At(20, 9, 6, 0));
  const auto earlier = record.EarlierSend();
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->when, At(14, 9, 5, 37));
  EXPECT_EQ(earlier->registerName, "74930537.s05");
  record.Note(SendEvent::Failed, "x");
  ASSERT_EQ(journal.Read().size(), 2u);
  EXPECT_EQ(journal.Read()[1].message, "x");
  EXPECT_TRUE(problems.texts.empty());

  fs::remove(Path());
  fs::create_directory(Path());  // a folder where the journal should be
  EXPECT_NO_THROW(record.Note(SendEvent::Started));
  EXPECT_FALSE(record.EarlierSend());
  ASSERT_EQ(problems.texts.size(), 2u);
  EXPECT_EQ(problems.texts[0].rfind(Cp1251("Не удалось записать журнал отправки: "), 0), 0u);
  EXPECT_THAT(problems.texts[0], HasSubstr("kvoter"));
  EXPECT_EQ(problems.texts[1].rfind(Cp1251("Не удалось прочитать журнал отправки: "), 0), 0u);
}

// Each account's own journal, in its data folder: never in the lists'.
TEST(AccountJournalTest, TheJournalIsInTheAccountsDataFolder) {
#ifdef _WIN32
  const std::optional<std::string> saved =
      getenv("LOCALAPPDATA") ? std::optional<std::string>(getenv("LOCALAPPDATA")) : std::nullopt;
  SetEnvironment("LOCALAPPDATA", "C:\\Users\\op\\AppData\\Local");
  EXPECT_EQ(AccountJournalPath(), "C:\\Users\\op\\AppData\\Local\\kvoter\\journal.csv");
  SetEnvironment("LOCALAPPDATA", std::nullopt);
  EXPECT_THROW(AccountJournalPath(), InOutError);
  SetEnvironment("LOCALAPPDATA", saved);
#else
  const auto get = [](const char* name) {
    return getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt;
  };
  const std::optional<std::string> data = get("XDG_DATA_HOME"), home = get("HOME");
  SetEnvironment("HOME", "/home/op");
  SetEnvironment("XDG_DATA_HOME", "/srv/data/op");
  EXPECT_EQ(AccountJournalPath(), "/srv/data/op/kvoter/journal.csv");
  SetEnvironment("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
  EXPECT_EQ(AccountJournalPath(), "/home/op/.local/share/kvoter/journal.csv");
  SetEnvironment("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(AccountJournalPath(), "/home/op/.local/share/kvoter/journal.csv");
  SetEnvironment("XDG_DATA_HOME", data);
  SetEnvironment("HOME", home);
#endif
}

}  // namespace
