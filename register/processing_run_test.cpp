#include "register/processing_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ftp/ftp_client.h"
#include "ftp/ftp_test_server.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_list.h"
#include "platform/temp_dir.h"
#include "platform/text_file.h"
#include "register/test_tables.h"

namespace {

namespace fs = std::filesystem;

struct Shown {
  std::string text;
  std::string caption;
  DialogButtons buttons;
};

// The window as the run sees it, held in memory: ticks, the layout box,
// scripted answers and what was shown.
class FakeRunWindow : public RunWindow {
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

  DialogAnswer MessageBox(const std::string& text, const std::string& caption,
                          DialogButtons buttons, DialogIcon) override {
    shown.push_back({text, caption, buttons});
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
  std::vector<std::string> TickedNames() override { return ticked; }
  bool LayoutFlag() override { return benefit; }
  std::string Directory() override { return directory; }
  void RefillCheckList() override { ++refills; }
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
    return TableRows(dir_.Path().string(), table);
  }
  std::string Column(const std::string& table, const std::string& column) {
    return TableColumn(dir_.Path().string(), table, column);
  }

  TempDir dir_;
  fs::path saved_;
  FakeRunWindow window_;
  Query query1_, query2_;
  FtpClient ftp_;
  FakeClock clock_{"14:05:37"};
  RunServices services_{query1_, query2_, ftp_, clock_};
  ServerSettings server_;
};

TEST_F(ProcessingRunTest, NothingTickedOnlySaysSo) {
  ProcessingRun(window_, services_, server_);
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
  ProcessingRun(window_, services_, server_);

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
  ProcessingRun(window_, services_, server_);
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
  ProcessingRun(window_, services_, server_);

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
    EXPECT_EQ(MessageOf([&] { ProcessingRun(window_, services_, server_); }), c.error);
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
      MessageOf([&] { ProcessingRun(window_, services_, server_); }),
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
    ProcessingRun(window_, services_, server_);
    ADD_FAILURE() << "the run went on";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("README.TXT"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Column("PENS1.DBF", "LCHET"), "181000,181000,181000,");
  EXPECT_EQ(Column("PENS2.DBF", "LCHET"), "0,0,");
  EXPECT_FALSE(fs::exists(dir_.Path() / "mrg7493.dbf"));
  EXPECT_TRUE(window_.shown.empty());
  EXPECT_EQ(window_.refills, 0);
}

TEST_F(ProcessingRunTest, AnAmountHoldingAsterisksStopsTheRunAtItsImport) {
  window_.ticked = {"PENS1.DBF", "PENS2.DBF"};
  window_.answers = {DialogAnswer::No};
  ProcessingRun(window_, services_, server_);
  const char* const outputs[] = {"7493.txt", "74931.txt", "74931.kkk"};
  std::vector<std::string> earlier;
  for (const char* f : outputs) earlier.push_back(ReadBytes(dir_.Path() / f));

  // The second record's SUMMA N(11,2) (header 257, records of 128, at 117)
  // overflowed: dBASE stored asterisks.
  std::string list = ReadBytes(dir_.Path() / "PENS2.DBF");
  list.replace(257 + 128 + 117, 11, "***********");
  WriteBytes(dir_.Path() / "PENS2.DBF", list);
  window_.shown.clear();
  EXPECT_EQ(MessageOf([&] { ProcessingRun(window_, services_, server_); }),
            "Table " + (dir_.Path() / "PENS2.DBF").string() +
                ", record 2, column SUMMA: '***********' is not a number");
  EXPECT_TRUE(window_.shown.empty());  // no summary of a wrong total
  for (size_t i = 0; i < std::size(outputs); ++i)
    EXPECT_EQ(ReadBytes(dir_.Path() / outputs[i]), earlier[i]) << outputs[i];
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
  ProcessingRun(window_, services_, server_);
  const char* const outputs[] = {"7493.txt", "74931.txt", "74931.kkk"};
  std::vector<std::string> earlier;
  for (const char* f : outputs) earlier.push_back(ReadBytes(dir_.Path() / f));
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
    EXPECT_EQ(MessageOf([&] { ProcessingRun(window_, services_, server_); }), c.message);
    EXPECT_TRUE(window_.shown.empty());  // no summary of a wrong total
    EXPECT_EQ(window_.refills, 0);
    for (size_t i = 0; i < std::size(outputs); ++i)
      EXPECT_EQ(ReadBytes(dir_.Path() / outputs[i]), earlier[i]) << outputs[i];
  }
}

// A list whose file name holds an apostrophe goes through the whole run.
TEST_F(ProcessingRunTest, AListNamedWithAnApostropheGoesThroughTheRun) {
  fs::rename(dir_.Path() / "PENS2.DBF", dir_.Path() / "o'neil.dbf");
  window_.ticked = {"PENS1.DBF", "o'neil.dbf"};
  window_.answers = {DialogAnswer::No};
  ProcessingRun(window_, services_, server_);
  EXPECT_EQ(Column("o'neil.dbf", "LCHET"), "181000,181000,");
  EXPECT_EQ(Rows("mrg7493.dbf")[4], "181000|O'НИЛ|ЕЛЕНА||7493/0011|40817810000000000005|2750,75|");
  ASSERT_EQ(window_.shown.size(), 1u);
  EXPECT_NE(window_.shown[0].text.find(Cp1251("записей - 5\n")), std::string::npos);
  EXPECT_EQ(window_.refills, 1);
}

}  // namespace
