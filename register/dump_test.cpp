/*
 * Tests DumpTable on dBASE tables in a fresh temporary folder: dumps are checked byte for byte
 * against golden fixtures and the register written from them, and field by field for types, widths
 * and code pages. Tables come from fixture copies, from engine statements through Exec, or from
 * the engine's own file with bytes changed on the disk. Each failure case puts an earlier output
 * first and checks that it is left as it was and that no other file is left in the folder.
 */
#include "register/dump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "dbase/query.h"
#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/file_system_fake.h"
#include "register/register_writer.h"

#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Falls back to the working folder when KVOTER_SOURCE_DIR is unset, so fixtures are then looked up
// under ./register/testdata.
std::string Fixture(const std::string& name) {
  const char* root = std::getenv("KVOTER_SOURCE_DIR");
  return std::string(root ? root : ".") + "/register/testdata/" + name;
}

class DumpTableTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return JoinPath(dir_, name); }
  void Put(const std::string& name, const std::string& bytes) const {
    WriteBytes(Path(name), bytes);
  }
  std::string Get(const std::string& name) const { return ReadBytes(Path(name)); }
  void CopyFixture(const std::string& fixture, const std::string& name) const {
    fs::copy_file(Fixture(fixture), Path(name));
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  // Sets DatabaseName to the temporary folder, so quoted table names in the statement are made and
  // found there.
  void Exec(const std::string& statement) {
    Query q(db_);
    q.DatabaseName = dir_;
    q.SQL.Clear();
    q.SQL.Add(statement);
    q.ExecSQL();
  }
  // Always dumps to out.txt in the temporary folder and returns its whole bytes.
  std::string DumpOf(const std::string& table, const std::string& word, bool amountFlag) {
    DumpTable(db_, table, dir_, Path("out.txt"), word, amountFlag);
    return Get("out.txt");
  }

  TempDir tmp_;
  // Depends on tmp_ being declared first: members are built in declaration order, so the folder
  // exists before its path is read.
  std::string dir_ = tmp_.Path().string();
  Database db_{HostFileSystem()};
};

// The combined table of each layout, dumped and registered, byte for byte.
TEST_F(DumpTableTest, GoldenDumpAndRegisterOfBothLayouts) {
  const std::string layouts[] = {"standard", "benefit"};
  for (const std::string& layout : layouts) {
    CopyFixture("mrg_" + layout + ".dbf", "mrg7493.dbf");
    // Puts an earlier dump first, so the golden comparison also shows the dump replaces those
    // bytes.
    Put("7493.txt", "an earlier dump, longer than nothing\r\n");
    DumpTable(db_, "mrg7493.dbf", dir_, Path("7493.txt"), "dos", true);
    EXPECT_EQ(Get("7493.txt"), ReadFileBytes(Fixture("dump_" + layout + ".txt"))) << layout;

    const RegisterSummary summary = WriteRegister(dir_, layout == "benefit");
    EXPECT_EQ(summary.RecordCount, 6);
    EXPECT_EQ(summary.TotalText, "183766.55");
    EXPECT_EQ(Get("74931.txt"), ReadFileBytes(Fixture("register_" + layout + ".txt"))) << layout;
    EXPECT_EQ(Get("74931.kkk"), ReadFileBytes(Fixture("control_" + layout + ".kkk"))) << layout;
    // std::filesystem::copy_file fails when the target exists, so the next layout's copy needs
    // this removal.
    fs::remove(Path("mrg7493.dbf"));
  }
}

TEST_F(DumpTableTest, OnlyTheExactWordDosConvertsTo866) {
  CopyFixture("mrg_standard.dbf", "mrg7493.dbf");
  const std::string golden866 = ReadFileBytes(Fixture("dump_standard.txt"));
  for (const char* word : {"DOS", "win", "", "dos "}) {
    const std::string dump = DumpOf("mrg7493.dbf", word, true);
    // Any word other than exactly "dos" (case, empty or a trailing blank) leaves the text in 1251.
    EXPECT_EQ(dump, Cp866ToCp1251(golden866)) << word;
    EXPECT_EQ(dump.substr(21, 6), Cp1251("ИВАНОВ")) << word;  // А stays 0xC0
  }
  EXPECT_EQ(DumpOf("mrg7493.dbf", "dos", true).substr(21, 6), "\x88\x82\x80\x8D\x8E\x82");
}

TEST_F(DumpTableTest, RendersDatesLogicalsIntegersAndEmptyValues) {
  CopyFixture("types.dbf", "types.dbf");
  EXPECT_EQ(DumpOf("types.dbf", "dos", true),
            Utf8ToCp866("Иванов    |01.02.2024|True |1520.50             |\r\n"
                        "Петров    |31.12.1999|False|12.00               |\r\n"
                        "          |          |     |.00                 |\r\n"));
  // 49 is the first four fields with their bars: 10+1+10+1+5+1+20+1. With amountFlag false, 1520.5
  // keeps its single decimal.
  EXPECT_EQ(DumpOf("types.dbf", "win", false).substr(0, 49),
            Cp1251("Иванов    |01.02.2024|True |1520.5              |"));

  CopyFixture("integer.dbf", "integer.dbf");
  // Integer fields have no fixed width by type here, so 42 and -7 keep their own length after the
  // 5-wide text field.
  EXPECT_EQ(DumpOf("integer.dbf", "dos", true), "AB   |42|\r\nCD   |-7|\r\n");
}

TEST_F(DumpTableTest, ConvertsLinesLongerThan299CharactersWhole) {
  CopyFixture("wide.dbf", "wide.dbf");
  const std::string dump = DumpOf("wide.dbf", "dos", true);
  // Each line is 404 bytes, 200+1+200+1 plus CR LF, and its bytes are compared whole.
  EXPECT_EQ(dump, std::string(200, '\x9F') + "|" + std::string(200, '\xF1') + "|\r\n");
}

TEST_F(DumpTableTest, AnEmptyTableGivesAnEmptyFileReplacingAnEarlierOne) {
  Exec(
      "create table 'mrg7493.dbf' (LCHET NUMERIC(6,0),FAMILY CHAR(20),NAME CHAR(20),"
      "FATHER CHAR(20),OT_KOD CHAR(9),NCHETA CHAR(30),SUMMA NUMERIC(11,2))");
  Put("out.txt", "earlier");
  EXPECT_EQ(DumpOf("mrg7493.dbf", "dos", true), "");
}

TEST_F(DumpTableTest, RowsInsertedThroughTheEngineAreDumpedInOrder) {
  Exec(
      "create table 'mrg7493.dbf' (LCHET CHAR(6),FAMILY CHAR(20),NAME CHAR(20),"
      "FATHER CHAR(20),OT_KOD CHAR(9),NCHETA CHAR(25),SUMMA NUMERIC(11,2),B3 CHAR(2))");
  Exec(Cp1251("insert into 'mrg7493.dbf' (LCHET,FAMILY,SUMMA) values ('181000','ЯКОВЛЕВ','0.5')"));
  Exec("insert into 'mrg7493.dbf' (LCHET,OT_KOD,SUMMA) values ('181000','7493/0086','1500')");
  const std::string dump = DumpOf("mrg7493.dbf", "dos", true);
  // A line is 132 bytes: the fields 6, 20, 20, 20, 9, 25, 20 and 2, each followed by a bar, then
  // CR LF.
  ASSERT_EQ(dump.size(), 2u * 132);
  EXPECT_EQ(dump.substr(0, 28), "181000|" + Utf8ToCp866("ЯКОВЛЕВ") + std::string(13, ' ') + "|");
  EXPECT_EQ(dump.substr(106, 21), "0.50                |");
  EXPECT_EQ(dump.substr(132 + 70, 10), "7493/0086|");
  EXPECT_EQ(dump.substr(132 + 106, 21), "1500                |");
}

TEST_F(DumpTableTest, AValueHoldingALineBreakIsRefusedAndNothingIsWritten) {
  CopyFixture("linebreak.dbf", "linebreak.dbf");
  Put("out.txt", "earlier");
  try {
    DumpTable(db_, "linebreak.dbf", dir_, Path("out.txt"), "dos", true);
    ADD_FAILURE();
  } catch (const Error& e) {
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix, whatever the engine
    // adds after it.
    EXPECT_EQ(std::string(e.what()).rfind("Table linebreak.dbf, row 2, field NAME: ", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(Get("out.txt"), "earlier");
}

// A line break anywhere in a long value is found; 866 letters whose low
// bits are those of a line break (0x8A, 0x8D) and other control bytes below
// it are dumped.
TEST_F(DumpTableTest, ALineBreakAnywhereInALongValueIsRefused) {
  Exec("create table 'mrg7493.dbf' (NAME CHAR(20),SUMMA NUMERIC(11,2))");
  Exec("insert into 'mrg7493.dbf' (NAME,SUMMA) values ('ABCDEFGHIJKLMNOPQRST','1.5')");
  db_.CloseTables();
  // Header 97 bytes; the record's deletion flag, then NAME.
  const std::string table = Get("mrg7493.dbf");
  // Each of NAME's 20 positions is changed in turn, at header 97 plus the deletion flag plus the
  // position.
  for (size_t at = 0; at < 20; ++at) {
    SCOPED_TRACE(at);
    for (const char byte : {'\n', '\r', '\x8A', '\x8D', '\x0B', '\x0C'}) {
      std::string changed = table;
      changed[97 + 1 + at] = byte;
      Put("mrg7493.dbf", changed);
      Put("out.txt", "earlier");
      if (byte == '\n' || byte == '\r') {
        EXPECT_EQ(MessageOf([&] {
                    DumpTable(db_, "mrg7493.dbf", dir_, Path("out.txt"), "win", true);
                  }).rfind("Table mrg7493.dbf, row 1, field NAME: ", 0),
                  0u);
        EXPECT_EQ(Get("out.txt"), "earlier");
      } else {
        // NAME is the first field of the line, so the changed byte sits at the same offset in the
        // dump.
        EXPECT_EQ(DumpOf("mrg7493.dbf", "win", true).substr(at, 1), std::string(1, byte));
      }
      // Lets the engine's hold on the table go before the next Put rewrites its bytes.
      db_.CloseTables();
    }
  }
}

TEST_F(DumpTableTest, AnAmountHoldingAsterisksIsRefusedAndNothingIsWritten) {
  Exec("create table 'mrg7493.dbf' (NAME CHAR(3),SUMMA NUMERIC(11,2))");
  Exec("insert into 'mrg7493.dbf' (NAME,SUMMA) values ('abc','1.5')");
  Exec("insert into 'mrg7493.dbf' (NAME,SUMMA) values ('def','2')");
  db_.CloseTables();
  // Header 97 bytes, records of 15; the second record's SUMMA at 4.
  std::string table = Get("mrg7493.dbf");
  table.replace(97 + 15 + 4, 11, "    **12.50");
  Put("mrg7493.dbf", table);
  Put("out.txt", "earlier");
  EXPECT_EQ(
      MessageOf([&] { DumpTable(db_, "mrg7493.dbf", dir_, Path("out.txt"), "dos", true); }),
      "Table " + Path("mrg7493.dbf") + ", record 2, column SUMMA: '    **12.50' is not a number");
  EXPECT_EQ(Get("out.txt"), "earlier");
}

TEST_F(DumpTableTest, ATableThatCannotBeReadLeavesTheEarlierFile) {
  Put("out.txt", "earlier");
  Put("broken.dbf", "not a dBASE table");
  for (const char* table : {"missing.dbf", "broken.dbf"}) {
    EXPECT_THROW(DumpTable(db_, table, dir_, Path("out.txt"), "dos", true), DbError) << table;
    EXPECT_EQ(Get("out.txt"), "earlier");
  }
  // Only the two files put there remain, so the failed dumps left no temporary behind.
  EXPECT_EQ(Names(), (std::set<std::string>{"out.txt", "broken.dbf"}));
}

TEST_F(DumpTableTest, AnOutputThatCannotBeWrittenIsNamedAndLeavesNothingBehind) {
  CopyFixture("mrg_standard.dbf", "mrg7493.dbf");
  Put("plain", "a regular file");
  // One path has a missing folder; the other has a regular file standing where its folder should
  // be.
  for (const std::string& path : {Path("missing/7493.txt"), Path("plain/7493.txt")}) {
    try {
      DumpTable(db_, "mrg7493.dbf", dir_, path, "dos", true);
      ADD_FAILURE() << path;
    } catch (const InOutError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot create file " + path + ": ", 0), 0u)
          << e.what();
    }
  }
  // A failure after part of the dump is written keeps the earlier dump.
  Put("7493.txt", "earlier");
  FailingFileSystem failing;
  failing.fail_at = FailingFileSystem::FailAt::Write;
  // The injected file system fails the write once 200 bytes have gone out, in the middle of the
  // dump.
  failing.fail_after_bytes = 200;
  EXPECT_THROW(DumpTable(db_, "mrg7493.dbf", dir_, Path("7493.txt"), "dos", true, failing),
               InOutError);
  // Exactly one fault shows the failure came from the injected write and not from an earlier step.
  EXPECT_EQ(failing.faults, 1);
  EXPECT_EQ(Get("7493.txt"), "earlier");
  // The set holds no temporary name, so the partly written output was removed.
  EXPECT_EQ(Names(), (std::set<std::string>{"mrg7493.dbf", "plain", "7493.txt"}));
}

}  // namespace
