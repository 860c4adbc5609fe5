#include "register/processing_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ftp/fault_ftp_server.h"
#include "ftp/ftp_client.h"
#include "ftp/ftp_test_server.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_list.h"
#include "platform/folder_lock.h"
#include "platform/host_names.h"
#include "platform/sha256.h"
#include "platform/temp_dir.h"
#include "platform/test_host.h"
#include "platform/text_file.h"
#include "register/test_tables.h"
#include "transfer/send_register.h"

namespace {

namespace fs = std::filesystem;

struct Shown {
  std::string text;
  std::string caption;
  DialogButtons buttons;
  DialogIcon icon;
};

// The window as the run and its upload see it, held in memory: ticks, the
// layout box, scripted answers, what was shown, the journal's failures.
class FakeRunWindow : public RunView, public JournalProblems {
 public:
  std::vector<std::string> ticked;
  bool benefit = false;
  std::string directory;
  std::deque<DialogAnswer> answers;
  std::vector<Shown> shown;
  int refills = 0;
  int position = 0;
  std::vector<std::string> captions;
  // Runs when a message box is shown, before it is answered: what another
  // program or the operator may do while the window waits.
  std::function<void(const std::string& text)> whileShown;

  // At every message and at the refill: whether another run could have
  // taken the directory then, whether another program could have written
  // the first ticked list, and what a file list of the directory showed.
  std::vector<bool> directoryFree, listFree;
  std::vector<std::string> listedWhileRunning;
  void LookAtDirectory() {
    try {
      const auto other = HostFolderLocks().Lock(directory);
      directoryFree.push_back(true);
    } catch (const FolderBusyError&) {
      directoryFree.push_back(false);
    }
    if (!ticked.empty()) {
      try {
        const HeldFile other((fs::path(directory) / ticked[0]).string());
        listFree.push_back(true);
      } catch (const std::runtime_error&) {
        listFree.push_back(false);
      }
    }
    const fs::path current = fs::current_path();
    FileList list;
    list.SetDirectory(directory);
    fs::current_path(current);
    listedWhileRunning = list.Items();
  }

  DialogAnswer MessageBox(const std::string& text, const std::string& caption,
                          DialogButtons buttons, DialogIcon icon) override {
    LookAtDirectory();
    shown.push_back({text, caption, buttons, icon});
    if (whileShown) whileShown(text);
    if (answers.empty()) return DialogAnswer::Ok;
    const DialogAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  void SetButton2Caption(const std::string& c) override { captions.push_back(c); }
  void SetProgressMin(int) override {}
  void SetProgressMax(int) override {}
  void SetProgressPosition(int value) override { position = value; }
  int ProgressPosition() const override { return position; }
  void Repaint() override {}
  bool LayoutFlag() override { return benefit; }
  void RefillCheckList() {
    LookAtDirectory();
    ++refills;
  }
  void JournalFailed(const std::string& text) override { journalProblems.push_back(text); }
  std::vector<std::string> journalProblems;
};

class ProcessingRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    const fs::path samples = fs::path(getenv("KVOTER_SOURCE_DIR")) / "samples";
    for (const char* f : {"PENS1.DBF", "PENS2.DBF"}) fs::copy_file(samples / f, dir_.Path() / f);
    for (const char* f : {"POSOB1.DBF", "POSOB2.DBF"})
      fs::copy_file(samples / "benefit" / f, dir_.Path() / f);
    // The run names files by bare names too: its directory is current.
    fs::current_path(dir_.Path());
    window_.directory = dir_.Path().string();
    server_.address = "127.0.0.1";
  }
  void TearDown() override { fs::current_path(saved_); }

  std::vector<std::string> Rows(const std::string& table) {
    return TableRows(db_, dir_.Path().string(), table);
  }
  // The dump, register and control file of the last run, in that order.
  std::vector<std::string> Outputs() const {
    std::vector<std::string> bytes;
    for (const char* f : {"7493.txt", "74931.txt", "74931.kkk"})
      bytes.push_back(ReadBytes(dir_.Path() / f));
    return bytes;
  }
  std::string Column(const std::string& table, const std::string& column) {
    return TableColumn(db_, dir_.Path().string(), table, column);
  }

  TempDir dir_;
  fs::path saved_;
  FakeRunWindow window_;
  Database db_{HostFileSystem()};
  Query query1_{db_}, query2_{db_};
  FtpClient ftp_;
  FakeClock clock_{"14:05:37"};
  // Each test's own journal, never the account's.
  TempDir journalDir_;
  FileSendJournal journal_{(journalDir_.Path() / "kvoter" / "journal.csv").string()};
  ServerSettings server_;

  // The run as the window starts it: the ticks and directory of the
  // moment, the real upload to server_, the refill while the finished run
  // still holds the directory.
  void Process() {
    ServerUpload upload(ftp_, clock_, journal_, window_, server_);
    Process(upload);
  }
  void Process(RegisterUpload& upload) {
    if (const FinishedRun run = ProcessingRun(window_.ticked, window_.directory, window_,
                                              RunServices{query1_, query2_, upload}))
      window_.RefillCheckList();
  }
};

TEST_F(ProcessingRunTest, NothingTickedOnlySaysSo) {
  Process();
  ASSERT_EQ(window_.shown.size(), 1u);
  EXPECT_EQ(window_.shown[0].text, Cp1251("Ни один файл не выбран"));
  EXPECT_EQ(window_.shown[0].caption, "");
  EXPECT_EQ(window_.refills, 0);
  EXPECT_FALSE(fs::exists(dir_.Path() / "mrg7493.dbf"));
  EXPECT_EQ(Column("PENS1.DBF", "LCHET"), "0,0,0,");
}

TEST_F(ProcessingRunTest, TwoStandardListsMergedRemappedAndRegisteredAnswerNo) {
  window_.ticked = {"PENS1.DBF", "PENS2.DBF"};
  window_.answers = {DialogAnswer::No};
  Process();

  EXPECT_EQ(Column("PENS1.DBF", "LCHET"), "181000,181000,181000,");
  EXPECT_EQ(Column("PENS2.DBF", "LCHET"), "181000,181000,");
  // Check-list order, then the twelve codes remapped.
  EXPECT_EQ(Column("mrg7493.dbf", "OT_KOD"), "7493/0165,7493/0243,7493/0199,7493/0206,7493/0011,");
  EXPECT_EQ(Rows("mrg7493.dbf")[4], "181000|O'НИЛ|ЕЛЕНА||7493/0011|40817810000000000005|2750,75|");
  ASSERT_EQ(window_.shown.size(), 1u);
  EXPECT_EQ(window_.shown[0].text, Cp1251("Данные по списку:\nКоличество записей - 5\nОбщая "
                                          "сумма - 5517.30\nПередать Список в АС ТЛК?"));
  EXPECT_EQ(window_.shown[0].caption, Cp1251("Список"));
  EXPECT_EQ(window_.shown[0].buttons, DialogButtons::YesNo);
  const std::string reg = ReadBytes(dir_.Path() / "74931.txt");
  EXPECT_EQ(reg.size(), 5u * 210);
  EXPECT_EQ(ReadBytes(dir_.Path() / "74931.kkk").size(), 58u);
  EXPECT_TRUE(fs::exists(dir_.Path() / "7493.txt"));
  EXPECT_EQ(window_.refills, 1);
  EXPECT_EQ(window_.captions.back(), Cp1251("Обработать"));
}

TEST_F(ProcessingRunTest, OneListIsNotRemapped) {
  window_.ticked = {"PENS1.DBF"};
  window_.answers = {DialogAnswer::No};
  Process();
  EXPECT_EQ(Column("mrg7493.dbf", "OT_KOD"), "7493/0086,7493/0164,7493/7493,");
  EXPECT_NE(window_.shown[0].text.find(Cp1251("записей - 3\n")), std::string::npos);
}

TEST_F(ProcessingRunTest, TwoBenefitListsSentToARealServerAnswerYes) {
  PyFtpServer ftpd;
  const fs::path inbox = ftpd.Root() / "tmp" / "kvoter";
  fs::create_directories(inbox);
  server_.port = std::to_string(ftpd.Port());
  window_.benefit = true;
  window_.ticked = {"POSOB1.DBF", "POSOB2.DBF"};
  window_.answers = {DialogAnswer::Yes, DialogAnswer::Yes};
  Process();

  EXPECT_EQ(Column("mrg7493.dbf", "B3"), "01,01,02,02,02,");
  const std::string reg = ReadBytes(dir_.Path() / "74931.txt");
  EXPECT_EQ(reg.size(), 5u * 210);
  EXPECT_EQ(ReadBytes(inbox / "74930537.s05"), reg);
  EXPECT_EQ(ReadBytes(inbox / "74930537.k05"), ReadBytes(dir_.Path() / "74931.kkk"));
  ASSERT_EQ(window_.shown.size(), 2u);
  EXPECT_NE(window_.shown[1].text.find("74930537.s05"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_.Path() / "7493.txt"));  // deleted on Yes
  EXPECT_EQ(window_.refills, 1);
}

// The run holds its directory from before the first list is changed until
// the check list is refilled, the summary and the upload included: no
// other run can take it meanwhile, and no file list shows the lock file.
TEST_F(ProcessingRunTest, TheDirectoryIsHeldFromTheFirstUpdateToTheRefill) {
  PyFtpServer ftpd;
  fs::create_directories(ftpd.Root() / "tmp" / "kvoter");
  server_.port = std::to_string(ftpd.Port());
  window_.ticked = {"PENS1.DBF", "PENS2.DBF"};
  window_.answers = {DialogAnswer::Yes, DialogAnswer::No};
  int waits = 0;
  bool freeDuringUpload = true;
  ftp_.OnWait = [&] {
    if (waits++ > 0) return;
    try {
      const auto other = HostFolderLocks().Lock(window_.directory);
    } catch (const FolderBusyError& e) {
      freeDuringUpload = false;
      EXPECT_EQ(e.what(),
                "The folder " + window_.directory + " is being processed by another run.");
    }
  };
  Process();
  ASSERT_EQ(window_.shown.size(), 2u);  // the summary, the upload's result
  EXPECT_GT(waits, 0);
  EXPECT_FALSE(freeDuringUpload);
  EXPECT_EQ(window_.directoryFree, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(window_.listFree, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(window_.listedWhileRunning,
            (std::vector<std::string>{"7493.txt", "74931.kkk", "74931.txt", "mrg7493.dbf",
                                      "PENS1.DBF", "PENS2.DBF", "POSOB1.DBF", "POSOB2.DBF"}));
  // Let go at the end, and the lock file removed.
  EXPECT_FALSE(fs::exists(dir_.Path() / kFolderLockFile));
  EXPECT_NO_THROW(HostFolderLocks().Lock(window_.directory));
}

// More lists than the engine keeps open at once: the first stays held to
// the end all the same.
TEST_F(ProcessingRunTest, EveryTickedListStaysHeldHoweverManyAreTicked) {
  for (int i = 0; i < 12; ++i) {
    const std::string name = "LIST" + std::to_string(10 + i) + ".DBF";
    fs::copy_file(dir_.Path() / "PENS1.DBF", dir_.Path() / name);
    window_.ticked.push_back(name);
  }
  window_.answers = {DialogAnswer::No};
  Process();
  ASSERT_EQ(window_.shown.size(), 1u);
  EXPECT_NE(window_.shown[0].text.find(Cp1251("записей - 36\n")), std::string::npos);
  EXPECT_EQ(window_.listFree, (std::vector<bool>{false, false}));
}

// Another run holds the directory, or another program one of the ticked
// lists: the run stops before it changes any list or writes any file.
// With nothing ticked the run says so first, whatever holds the directory.
TEST_F(ProcessingRunTest, ADirectoryOrAListHeldElsewhereStopsTheRunBeforeAnyWrite) {
  const std::string pens2 = (dir_.Path() / "PENS2.DBF").string();
  const std::string list1 = ReadBytes(dir_.Path() / "PENS1.DBF");
  const std::string list2 = ReadBytes(dir_.Path() / "PENS2.DBF");
  {
    const auto other = HostFolderLocks().Lock(window_.directory);
    Process();
    ASSERT_EQ(window_.shown.size(), 1u);
    EXPECT_EQ(window_.shown[0].text, Cp1251("Ни один файл не выбран"));

    window_.ticked = {"PENS1.DBF", "PENS2.DBF"};
    EXPECT_EQ(MessageOf([&] { Process(); }),
              "The folder " + window_.directory + " is being processed by another run.");
  }
  {
    const HeldFile held(pens2);
    EXPECT_EQ(MessageOf([&] { Process(); }),
              "Cannot open table " + pens2 + ": it is in use by another program.");
  }
  EXPECT_EQ(ReadBytes(dir_.Path() / "PENS1.DBF"), list1);
  EXPECT_EQ(ReadBytes(dir_.Path() / "PENS2.DBF"), list2);
  EXPECT_FALSE(fs::exists(dir_.Path() / "mrg7493.dbf"));
  EXPECT_FALSE(fs::exists(dir_.Path() / "74931.txt"));
  EXPECT_EQ(window_.shown.size(), 1u);
  EXPECT_EQ(window_.refills, 0);
  EXPECT_FALSE(fs::exists(dir_.Path() / kFolderLockFile));

  // Let go, both are the next run's.
  window_.answers = {DialogAnswer::No};
  Process();
  EXPECT_EQ(Column("PENS2.DBF", "LCHET"), "181000,181000,");
  EXPECT_EQ(window_.refills, 1);
}

// The register or control file changed while the summary prompt waits for
// the operator: the run ends with the error naming the file, and the server
// gets nothing of a register other than the one the summary counted.
TEST_F(ProcessingRunTest, AFileChangedAtTheSummaryPromptIsNotSent) {
  const struct {
    const char* file;
    const char* error;
  } cases[] = {
      {"74931.txt", "74931.txt changed after it was written; nothing was sent."},
      {"74931.kkk", "74931.kkk changed after it was written; nothing was sent."},
  };
  PyFtpServer ftpd;
  const fs::path inbox = ftpd.Root() / "tmp" / "kvoter";
  fs::create_directories(inbox);
  server_.port = std::to_string(ftpd.Port());
  for (const auto& c : cases) {
    window_.ticked = {"PENS1.DBF", "PENS2.DBF"};
    window_.answers = {DialogAnswer::Yes};
    window_.shown.clear();
    window_.whileShown = [&](const std::string& text) {
      if (text.find(Cp1251("Передать Список")) == std::string::npos) return;
      std::string bytes = ReadBytes(dir_.Path() / c.file);
      bytes[bytes.size() - 5] = '7';  // a digit of the last amount, or of the total
      WriteBytes(dir_.Path() / c.file, bytes);
    };
    EXPECT_EQ(MessageOf([&] { Process(); }), c.error);
    EXPECT_TRUE(fs::is_empty(inbox)) << c.file;
    EXPECT_EQ(window_.shown.size(), 1u) << c.file;  // the summary alone
    EXPECT_TRUE(fs::exists(dir_.Path() / "7493.txt")) << c.file;
    EXPECT_EQ(window_.refills, 0) << c.file;
  }
}

#ifdef _WIN32
// A list whose name holds a character 1251 lacks is listed with "?" in its
// place, and ticking it stops the run before any list is changed.
TEST_F(ProcessingRunTest, ANameHoldingACharacter1251LacksStopsTheRunBeforeAnyWrite) {
  fs::copy_file(dir_.Path() / "PENS2.DBF", dir_.Path() / fs::path(u8"PENS日.DBF"));
  const fs::path start = fs::current_path();
  FileList list;
  list.SetDirectory(dir_.Path().string());
  fs::current_path(start);
  ASSERT_EQ(std::count(list.Items().begin(), list.Items().end(), "PENS?.DBF"), 1);
  window_.ticked = {"PENS1.DBF", "PENS?.DBF"};
  EXPECT_EQ(
      MessageOf([&] { Process(); }),
      "Cannot use the name PENS?.DBF: it holds a character code page 1251 lacks (shown as ?)");
  EXPECT_EQ(Column("PENS1.DBF", "LCHET"), "0,0,0,");
  EXPECT_FALSE(fs::exists(dir_.Path() / "mrg7493.dbf"));
  EXPECT_EQ(window_.refills, 0);
}
#endif

TEST_F(ProcessingRunTest, ATickedTextFileStopsTheRunAtItsUpdate) {
  std::ofstream(dir_.Path() / "README.TXT") << "not a table\r\n";
  window_.ticked = {"PENS1.DBF", "README.TXT", "PENS2.DBF"};
  try {
    Process();
    ADD_FAILURE() << "the run went on";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("README.TXT"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Column("PENS1.DBF", "LCHET"), "181000,181000,181000,");
  EXPECT_EQ(Column("PENS2.DBF", "LCHET"), "0,0,");
  EXPECT_FALSE(fs::exists(dir_.Path() / "mrg7493.dbf"));
  EXPECT_TRUE(window_.shown.empty());
  EXPECT_EQ(window_.refills, 0);
  // The failed run let the directory and its lists go.
  EXPECT_NO_THROW(HostFolderLocks().Lock(window_.directory));
  EXPECT_NO_THROW(HeldFile((dir_.Path() / "PENS2.DBF").string()));
}

TEST_F(ProcessingRunTest, AnAmountHoldingAsterisksStopsTheRunAtItsImport) {
  window_.ticked = {"PENS1.DBF", "PENS2.DBF"};
  window_.answers = {DialogAnswer::No};
  Process();
  const std::vector<std::string> earlier = Outputs();

  // The second record's SUMMA N(11,2) (header 257, records of 128, at 117)
  // overflowed: dBASE stored asterisks.
  std::string list = ReadBytes(dir_.Path() / "PENS2.DBF");
  list.replace(257 + 128 + 117, 11, "***********");
  WriteBytes(dir_.Path() / "PENS2.DBF", list);
  window_.shown.clear();
  EXPECT_EQ(MessageOf([&] { Process(); }),
            "Table " + (dir_.Path() / "PENS2.DBF").string() +
                ", record 2, column SUMMA: '***********' is not a number");
  EXPECT_TRUE(window_.shown.empty());  // no summary of a wrong total
  EXPECT_EQ(Outputs(), earlier);
  EXPECT_EQ(window_.refills, 1);
}

// One damaged byte (or field) of PENS2.DBF, python3-dbf's list in code
// page 866 (header 257, records of 128: record 2's FAMILY at 7, SUMMA
// N(11,2) "    2750.75" at 117): every damage stops the run naming list,
// record and column, before a summary, and the earlier run's dump,
// register and control file stay as they were. Never a wrong amount.
TEST_F(ProcessingRunTest, DamagedBytesOfAListStopTheRunAndNeverBecomeMoney) {
  using std::string_literals::operator""s;
  window_.ticked = {"PENS1.DBF", "PENS2.DBF"};
  window_.answers = {DialogAnswer::No};
  Process();
  const std::vector<std::string> earlier = Outputs();
  const std::string good = ReadBytes(dir_.Path() / "PENS2.DBF");
  const std::string table = "Table " + (dir_.Path() / "PENS2.DBF").string();
  const size_t record2 = 257 + 128;
  ASSERT_EQ(good.substr(record2 + 117, 11), "    2750.75");

  const struct {
    const char* what;
    size_t at;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"zero byte in place of the leading digit", record2 + 117 + 4, "\0"s,
       table + ", record 2, column SUMMA: '    \\x00750.75' is not a number"},
      {"zero byte in place of the last digit", record2 + 127, "\0"s,
       table + ", record 2, column SUMMA: '    2750.7\\x00' is not a number"},
      {"a comma grouping thousands", record2 + 117, "      2,750",
       table + ", record 2, column SUMMA: '      2,750' is not a number: a comma stands for the "
               "decimal point of N(11,2) only with no point and at most 2 digits after it"},
      {"a zero byte in a name", record2 + 7 + 2, "\0"s,
       Cp1251("Payment list PENS2.DBF, record 2, column FAMILY: 'O'\\x00ИЛ' holds a control "
              "byte")},
      {"a line break in a name", record2 + 7 + 2, "\r\n",
       Cp1251("Payment list PENS2.DBF, record 2, column FAMILY: 'O'\\x0D\\x0AЛ' holds a "
              "control byte")},
      {"the header counting one record of two", 4, "\x01"s,
       table + ": the record count in its header is 1, but the file holds 2 whole records of "
               "128 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string list = good;
    list.replace(c.at, c.bytes.size(), c.bytes);
    WriteBytes(dir_.Path() / "PENS2.DBF", list);
    window_.shown.clear();
    window_.refills = 0;
    EXPECT_EQ(MessageOf([&] { Process(); }), c.message);
    EXPECT_TRUE(window_.shown.empty());  // no summary of a wrong total
    EXPECT_EQ(window_.refills, 0);
    EXPECT_EQ(Outputs(), earlier);
  }
}

// A list whose file name holds an apostrophe goes through the whole run.
TEST_F(ProcessingRunTest, AListNamedWithAnApostropheGoesThroughTheRun) {
  fs::rename(dir_.Path() / "PENS2.DBF", dir_.Path() / "o'neil.dbf");
  window_.ticked = {"PENS1.DBF", "o'neil.dbf"};
  window_.answers = {DialogAnswer::No};
  Process();
  EXPECT_EQ(Column("o'neil.dbf", "LCHET"), "181000,181000,");
  EXPECT_EQ(Rows("mrg7493.dbf")[4], "181000|O'НИЛ|ЕЛЕНА||7493/0011|40817810000000000005|2750,75|");
  ASSERT_EQ(window_.shown.size(), 1u);
  EXPECT_NE(window_.shown[0].text.find(Cp1251("записей - 5\n")), std::string::npos);
  EXPECT_EQ(window_.refills, 1);
}

// An upload that records what the run hands it.
class RecordingUpload : public RegisterUpload {
 public:
  void Declined(const WrittenRegister& written) override {
    calls.push_back("declined");
    last = written;
  }
  void Send(const WrittenRegister& written, OperatorDialogs& shownOn) override {
    calls.push_back("send");
    last = written;
    dialogs = &shownOn;
    if (fails) throw InOutError("the upload failed");
  }
  bool fails = false;
  std::vector<std::string> calls;
  WrittenRegister last;
  OperatorDialogs* dialogs = nullptr;
};

// The summary's answer hands the register to the upload as it was written:
// the folder, the lists in check-list order, the count, the total and the
// digests of the files on the disk; the upload shows its dialogs on the
// run's own. An upload that raises ends the run without its refill.
TEST_F(ProcessingRunTest, TheAnswerHandsTheRegisterAsWrittenToTheUpload) {
  const struct {
    const char* what;
    DialogAnswer answer;
    bool fails;
    const char* call;
    int refills;
  } cases[] = {
      {"No", DialogAnswer::No, false, "declined", 1},
      {"Yes", DialogAnswer::Yes, false, "send", 1},
      {"Yes, and the upload fails", DialogAnswer::Yes, true, "send", 0},
  };
  window_.ticked = {"PENS2.DBF", "PENS1.DBF"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingUpload upload;
    upload.fails = c.fails;
    window_.answers = {c.answer};
    window_.shown.clear();
    window_.refills = 0;
    EXPECT_EQ(MessageOf([&] { Process(upload); }), c.fails ? "the upload failed" : "");
    EXPECT_EQ(upload.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(upload.last.directory, window_.directory);
    EXPECT_EQ(upload.last.lists, window_.ticked);
    EXPECT_EQ(upload.last.summary.RecordCount, 5);
    EXPECT_EQ(upload.last.summary.TotalText, "5517.30");
    EXPECT_EQ(upload.last.summary.Digests.Register, Sha256Of(ReadBytes(dir_.Path() / "74931.txt")));
    EXPECT_EQ(upload.last.summary.Digests.Control, Sha256Of(ReadBytes(dir_.Path() / "74931.kkk")));
    EXPECT_EQ(upload.dialogs,
              c.answer == DialogAnswer::Yes ? static_cast<OperatorDialogs*>(&window_) : nullptr);
    EXPECT_EQ(window_.shown.size(), 1u);  // the summary alone
    EXPECT_EQ(window_.refills, c.refills);
  }
}

// The journal of sent registers, written by the whole chain: the real
// engine, register and upload, pyftpdlib or a scripted server for the
// faults. Each way a register takes leaves its lines, and the run's own
// dialogs stay as they are.
class JournalRunTest : public ProcessingRunTest {
 protected:
  void SetUp() override {
    ProcessingRunTest::SetUp();
    fs::create_directories(Inbox());
    server_.port = std::to_string(ftpd_.Port());
    window_.ticked = {"PENS1.DBF", "PENS2.DBF"};
  }
  fs::path Inbox() const { return ftpd_.Root() / "tmp" / "kvoter"; }
  size_t Received() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(Inbox()), {}));
  }
  // Events and messages of the journal's lines, as UTF-8.
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const JournalLine& line : journal_.Read())
      events.push_back(Cp1251ToUtf8(SendEventText(line.event)) +
                       (line.message.empty() ? "" : " / " + Cp1251ToUtf8(line.message)));
    return events;
  }
  std::string RegisterSha() { return Sha256Hex(Sha256Of(ReadBytes(dir_.Path() / "74931.txt"))); }
  void Run(std::deque<DialogAnswer> answers) {
    window_.answers = std::move(answers);
    window_.shown.clear();
    Process();
  }

  PyFtpServer ftpd_;
};

TEST_F(JournalRunTest, EveryWayOfARegisterLeavesItsLines) {
  const std::string summary = Cp1251(
      "Данные по списку:\nКоличество записей - 5\nОбщая сумма - 5517.30\nПередать Список в АС "
      "ТЛК?");
  // No at the summary.
  Run({DialogAnswer::No});
  EXPECT_EQ(Events(), (std::vector<std::string>{"не передан"}));
  // Sent: "передан" is on the disk before the result is shown.
  std::vector<std::string> atTheResult;
  window_.whileShown = [&](const std::string& text) {
    if (text.find(Cp1251("Скопирован")) != std::string::npos) atTheResult = Events();
  };
  Run({DialogAnswer::Yes, DialogAnswer::No});
  window_.whileShown = nullptr;
  const std::vector<std::string> sent{"не передан", "передача начата", "передан"};
  EXPECT_EQ(atTheResult, sent);
  EXPECT_EQ(Events(), sent);
  ASSERT_EQ(window_.shown.size(), 2u);  // the summary and the result, as ever
  EXPECT_EQ(window_.shown[0].text, summary);
  EXPECT_EQ(window_.shown[1].caption, Cp1251("Результат"));
  EXPECT_EQ(Received(), 2u);

  const std::vector<JournalLine> lines = journal_.Read();
  ASSERT_EQ(lines.size(), 3u);
  JournalLine expected;
  expected.when = clock_.Now();
  expected.event = SendEvent::Sent;
  expected.registerName = "74930537.s05";
  expected.controlName = "74930537.k05";
  expected.recordCount = "5";
  expected.total = "5517.30";
  expected.directory = HostNameForDisplay(dir_.Path().string());
  expected.lists = "PENS1.DBF,PENS2.DBF";
  expected.registerSha = RegisterSha();
  expected.controlSha = Sha256Hex(Sha256Of(ReadBytes(dir_.Path() / "74931.kkk")));
  EXPECT_EQ(lines[2], expected);
  EXPECT_EQ(lines[1].registerName, "74930537.s05");  // started: both names known
  EXPECT_EQ(lines[0].registerName, "");              // not sent: no names
  EXPECT_EQ(lines[0].registerSha, expected.registerSha);

  // The login fails (nobody listens): the caught error and the one that
  // ends the upload. A changed clock gives a new register name; the lists
  // are the same, so the guard asks first, and Yes goes on.
  clock_.Set("15:10:20", clock_.Now());
  uint16_t closedPort = 0;
  {
    FaultFtpServer gone({});
    closedPort = gone.Port();
  }
  server_.port = std::to_string(closedPort);
  EXPECT_EQ(MessageOf([&] { Run({DialogAnswer::Yes, DialogAnswer::Yes}); }), "Not Connected");
  const std::vector<std::string> events = Events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[3], "передача начата");
  EXPECT_EQ(events[4].rfind("ошибка / вход на сервер: ", 0), 0u) << events[4];
  EXPECT_EQ(events[5], "ошибка / смена папки: Not Connected");
  EXPECT_EQ(journal_.Read()[5].registerName, "74931020.s10");

  // The register's upload refused.
  FaultScript script;
  script.replies["STOR"] = {"553 Could not create file."};
  FaultFtpServer refusing(script);
  server_.port = std::to_string(refusing.Port());
  const std::string error = MessageOf([&] { Run({DialogAnswer::Yes, DialogAnswer::Yes}); });
  EXPECT_NE(error.find("553"), std::string::npos) << error;
  EXPECT_EQ(Events().back(), "ошибка / передача реестра: " + Cp1251ToUtf8(error));
  EXPECT_EQ(Events()[Events().size() - 2], "передача начата");
  EXPECT_TRUE(window_.journalProblems.empty());

#ifndef _WIN32
  // An independent reader: python3's csv module, code page 1251, ";".
  const std::string script_ =
      "import csv,sys\n"
      "with open(sys.argv[1], encoding='cp1251', newline='') as f:\n"
      "  for row in csv.reader(f, delimiter=';'):\n"
      "    print('|'.join(row))\n";
  const std::string command = "python3 -c \"$KVOTER_CSV\" '" +
                              (journalDir_.Path() / "kvoter" / "journal.csv").string() + "'";
  SetEnvironment("KVOTER_CSV", script_);
  std::string read;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) read.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
  }
  std::istringstream rows(read);
  std::vector<std::string> row;
  for (std::string text; std::getline(rows, text);) row.push_back(text);
  ASSERT_EQ(row.size(), 1u + 8u) << read;
  EXPECT_EQ(row[0],
            "Дата|Время|Событие|Реестр на сервере|Контрольный файл на сервере|Записей|Сумма|"
            "Папка|Списки|SHA-256 реестра|SHA-256 контрольного файла|Сообщение");
  EXPECT_EQ(row[3], "14.12.2026|14:05:37|передан|74930537.s05|74930537.k05|5|5517.30|" +
                        Cp1251ToUtf8(expected.directory) + "|PENS1.DBF,PENS2.DBF|" +
                        expected.registerSha + "|" + expected.controlSha + "|");
#endif
}

// The same lists again within 7 days: the operator is asked before the
// connection; No sends nothing and is journaled, Yes sends. After 8 days,
// or for another register, nobody asks.
TEST_F(JournalRunTest, TheSameRegisterWithinSevenDaysIsSentAgainOnlyOnAYes) {
  Run({DialogAnswer::Yes, DialogAnswer::No});
  ASSERT_EQ(Received(), 2u);

  clock_.Set("16:20:00", {{2026, 12, 20}, 16, 20, 0});
  Run({DialogAnswer::Yes, DialogAnswer::No});
  ASSERT_EQ(window_.shown.size(), 2u);
  EXPECT_EQ(window_.shown[1].caption, Cp1251("Повторная передача"));
  EXPECT_EQ(window_.shown[1].text,
            Cp1251("Этот реестр уже передан 14.12.2026 в 14:05:37 как 74930537.s05.\n"
                   "Передать его ещё раз?"));
  EXPECT_EQ(window_.shown[1].buttons, DialogButtons::YesNoDefaultNo);
  EXPECT_EQ(window_.shown[1].icon, DialogIcon::Warning);
  EXPECT_EQ(Received(), 2u);  // nothing new on the server
  EXPECT_EQ(Events().back(), "повтор отменён");
  EXPECT_EQ(window_.refills, 2);  // the run went on to its refill
  EXPECT_TRUE(fs::exists(dir_.Path() / "7493.txt"));

  Run({DialogAnswer::Yes, DialogAnswer::Yes, DialogAnswer::No});
  ASSERT_EQ(window_.shown.size(), 3u);
  EXPECT_EQ(window_.shown[1].caption, Cp1251("Повторная передача"));
  EXPECT_EQ(window_.shown[2].caption, Cp1251("Результат"));
  EXPECT_EQ(Received(), 4u);  // 74932000.s20 and .k20 beside the first two

  // 8 days after the last send: no question.
  clock_.Set("16:21:00", {{2026, 12, 28}, 16, 21, 0});
  Run({DialogAnswer::Yes, DialogAnswer::No});
  ASSERT_EQ(window_.shown.size(), 2u);
  EXPECT_EQ(window_.shown[1].caption, Cp1251("Результат"));
  EXPECT_EQ(Received(), 6u);

  // Another register (one list of the two): another digest, no question.
  clock_.Set("16:22:00", {{2026, 12, 28}, 16, 22, 0});
  window_.ticked = {"PENS1.DBF"};
  Run({DialogAnswer::Yes, DialogAnswer::No});
  ASSERT_EQ(window_.shown.size(), 2u);
  EXPECT_EQ(window_.shown[1].caption, Cp1251("Результат"));
  EXPECT_EQ(Received(), 8u);
  EXPECT_TRUE(window_.journalProblems.empty());
}

// A "передан" line cut short by a power loss is left out: the guard does
// not see it, and the lines written after it are read.
TEST_F(JournalRunTest, ASentLineCutShortIsLeftOut) {
  Run({DialogAnswer::Yes, DialogAnswer::No});
  const fs::path file = journalDir_.Path() / "kvoter" / "journal.csv";
  const std::string bytes = ReadBytes(file);
  WriteBytes(file, bytes.substr(0, bytes.size() - 40));  // into the control file's digest
  EXPECT_EQ(Events(), (std::vector<std::string>{"передача начата"}));
  clock_.Set("14:06:00", clock_.Now());
  Run({DialogAnswer::Yes, DialogAnswer::No});
  ASSERT_EQ(window_.shown.size(), 2u);
  EXPECT_EQ(window_.shown[1].caption, Cp1251("Результат"));
  EXPECT_EQ(Events(), (std::vector<std::string>{"передача начата", "передача начата", "передан"}));
}

// A journal that cannot be written never stops the payment: the register
// goes, the dialogs are the run's own, and the failure goes to the window
// once per failed line, in the operator's words.
TEST_F(JournalRunTest, AJournalThatCannotBeWrittenDoesNotStopThePayment) {
  WriteBytes(journalDir_.Path() / "kvoter", "a file where the journal's folder should be");
  Run({DialogAnswer::Yes, DialogAnswer::No});
  EXPECT_EQ(Received(), 2u);
  ASSERT_EQ(window_.shown.size(), 2u);
  EXPECT_EQ(window_.shown[1].caption, Cp1251("Результат"));
  ASSERT_FALSE(window_.journalProblems.empty());
  for (const std::string& text : window_.journalProblems)
    EXPECT_EQ(text.rfind(Cp1251("Не удалось записать журнал отправки: "), 0), 0u) << text;
}

}  // namespace
