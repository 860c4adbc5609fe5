// CREATE TABLE, INSERT and UPDATE: the bytes they write, what reads them
// back (this engine, python3-dbfread, ogrinfo), and that a refused statement
// changes no byte.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

#include "dbase/query.h"
#include "dbase/test_support.h"
#include "platform/clock.h"
#include "platform/file_system_fake.h"

namespace {

using dbtest::To1251;

// Creates the standard combined table: seven columns whose widths give kStdHeader and kStdRecord
// below.
const char kCreateStandard[] =
    "create table 'mrg7493.dbf' (LCHET NUMERIC(6,0),FAMILY CHAR(20),NAME CHAR(20),FATHER CHAR(20),"
    "OT_KOD CHAR(9),NCHETA CHAR(30),SUMMA NUMERIC(11,2))";
// Shared head of a full-row insert; callers append the seven values and the closing parenthesis.
const char kInsertHead[] =
    "insert into 'mrg7493.dbf' (LCHET,FAMILY,NAME,FATHER,OT_KOD,NCHETA,SUMMA) values (";

// 32-byte file header, one 32-byte descriptor per column (7), and a 1-byte end-of-descriptors
// mark: 257.
constexpr size_t kStdHeader = 32 + 7 * 32 + 1;
// Deletion flag byte plus the seven widths: 1 + 6 + 20 + 20 + 20 + 9 + 30 + 11 = 117.
constexpr size_t kStdRecord = 1 + 6 + 20 + 20 + 20 + 9 + 30 + 11;

// Reads n bytes from offset at as a little-endian unsigned number, most significant byte first in
// the loop: bytes 01 01 at offset 8 give 0x0101 = 257. n must be at most 4 to fit uint32_t.
uint32_t Le(const std::string& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = n; i > 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i - 1]);
  return v;
}

class WriteTest : public dbtest::TempDirTest {
 protected:
  // Returns the bytes of record index (0-based) from the file on disk, given the header size and
  // record length.
  std::string Record(const std::string& file, size_t index, size_t header, size_t length) {
    return ReadBytes(PathOf(file)).substr(header + index * length, length);
  }
  // The message of the DbError the statement raises ("" when none).
  std::string Refusal(const std::string& utf8) {
    return MessageOf([&] { Exec(utf8); });
  }
};

TEST_F(WriteTest, CreateTableWritesAnEmptyDbase3TableMarked1251) {
  Exec(
      "create table 'mrg7493.dbf' (lchet NUMERIC(6,0),Family CHAR(20),NAME CHAR(20),FATHER "
      "CHAR(20),"
      "OT_KOD CHAR(9),NCHETA CHAR(30),SUMMA NUMERIC(11,2))");
  const std::string b = ReadBytes(PathOf("mrg7493.dbf"));
  // A table created with no rows is just the header plus a single end-of-file byte.
  ASSERT_EQ(b.size(), kStdHeader + 1);
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x03);
  const LocalDate today = LocalToday();
  // The header date is the local day of creation, with the year counted from 1900.
  EXPECT_EQ(static_cast<uint8_t>(b[1]), today.year - 1900);
  EXPECT_EQ(static_cast<uint8_t>(b[2]), today.month);
  EXPECT_EQ(static_cast<uint8_t>(b[3]), today.day);
  // Bytes 4..7 hold the row count, 8..9 the header size and 10..11 the record length.
  EXPECT_EQ(Le(b, 4, 4), 0u);
  EXPECT_EQ(Le(b, 8, 2), kStdHeader);
  EXPECT_EQ(Le(b, 10, 2), kStdRecord);
  EXPECT_EQ(static_cast<uint8_t>(b[29]), 0xC9);
  const struct {
    const char* name;
    char type;
    int length, decimals;
  } fields[] = {{"LCHET", 'N', 6, 0},   {"FAMILY", 'C', 20, 0}, {"NAME", 'C', 20, 0},
                {"FATHER", 'C', 20, 0}, {"OT_KOD", 'C', 9, 0},  {"NCHETA", 'C', 30, 0},
                {"SUMMA", 'N', 11, 2}};
  for (size_t i = 0; i < 7; ++i) {
    const std::string d = b.substr(32 + 32 * i, 32);
    // Descriptor i starts at 32 + 32 * i; c_str() stops at the first zero byte, so this compares
    // the name without its padding and shows lower- or mixed-case names from the statement are
    // stored in capitals.
    EXPECT_EQ(std::string(d.c_str()), fields[i].name);
    EXPECT_EQ(d[11], fields[i].type);
    EXPECT_EQ(static_cast<uint8_t>(d[16]), fields[i].length);
    EXPECT_EQ(static_cast<uint8_t>(d[17]), fields[i].decimals);
  }
  // The last header byte is the descriptor terminator, immediately followed by the end-of-file
  // byte.
  EXPECT_EQ(b[kStdHeader - 1], '\x0D');
  EXPECT_EQ(b[kStdHeader], '\x1A');
}

TEST_F(WriteTest, CreateTableReplacesAnEarlierTable) {
  Exec(kCreateStandard);
  Exec(std::string(kInsertHead) + "181000,'А','Б','В','7493/0086','1','1')");
  Exec(std::string(kInsertHead) + "181000,'А','Б','В','7493/0086','1','2')");
  // Names that differ only in case are one file, so the new table replaces the old one and its two
  // rows.
  Exec("create table 'MRG7493.DBF' (A CHAR(2))");  // the same file, told in capitals
  // Only one file remains in the directory, so no second file was made beside the first.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir()), {}), 1);
  Exec("insert into 'mrg7493.dbf' (A) values ('x')");
  EXPECT_EQ(Rows("mrg7493.dbf"), (std::vector<std::vector<std::string>>{{"x"}}));
}

struct StoredCase {
  const char* column;
  // The value exactly as it appears inside the SQL statement, quotes included.
  const char* value;  // as written in the statement
  const char* stored;
  const char* shown;
};

// One INSERT per case into the standard combined table.
const StoredCase kStored[] = {
    {"SUMMA", "'1520.5'", "    1520.50", "1520,5"},
    {"SUMMA", "'1500'", "    1500.00", "1500"},
    {"SUMMA", "'0.05'", "       0.05", "0,05"},
    {"SUMMA", "0.005", "       0.01", "0,01"},
    {"SUMMA", "'0.015'", "       0.02", "0,02"},
    {"SUMMA", "-3.5", "      -3.50", "-3,5"},
    {"SUMMA", "''", "           ", ""},
    {"SUMMA", "' 12 '", "      12.00", "12"},
    {"SUMMA", "'99999999.99'", "99999999.99", "99999999,99"},
    {"LCHET", "181000", "181000", "181000"},
    {"LCHET", "'181000'", "181000", "181000"},
    {"LCHET", "7.5", "     8", "8"},
    {"FAMILY", "'Иванов'", "\xC8\xE2\xE0\xED\xEE\xE2              ", "Иванов"},
    {"FAMILY", "''", "                    ", ""},
    {"FAMILY", "'O''Brien'", "O'Brien             ", "O'Brien"},
    {"FAMILY", "'123456789012345678901234'", "12345678901234567890", "12345678901234567890"},
    {"OT_KOD", "'7493/00861'", "7493/0086", "7493/0086"},
    {"OT_KOD", "7493", "7493     ", "7493"},
};

// kStored holds one case per row, inserted in order, so row i of the table belongs to case i.
TEST_F(WriteTest, ValuesAreStoredRightAlignedRoundedOrCutAndReadBack) {
  Exec(kCreateStandard);
  const char* order[] = {"LCHET", "FAMILY", "NAME", "FATHER", "OT_KOD", "NCHETA", "SUMMA"};
  // Start of each column inside a record, after the flag byte: 1, 1 + 6 = 7, 7 + 20 = 27, 47, 67,
  // 67 + 9 = 76, 76 + 30 = 106.
  const size_t offsets[] = {1, 7, 27, 47, 67, 76, 106};
  for (size_t i = 0; i < std::size(kStored); ++i) {
    const StoredCase& c = kStored[i];
    SCOPED_TRACE(std::string(c.column) + " = " + c.value);
    Exec(std::string("insert into 'mrg7493.dbf' (") + c.column + ") values (" + c.value + ")");
    size_t k = 0;
    while (std::string(order[k]) != c.column) ++k;
    const std::string rec = Record("mrg7493.dbf", i, kStdHeader, kStdRecord);
    const std::string stored(c.stored);
    EXPECT_EQ(rec.substr(offsets[k], stored.size()), stored);
    // A blank first byte marks the new row as live, not deleted.
    EXPECT_EQ(rec[0], ' ');
    EXPECT_EQ(Rows("mrg7493.dbf")[i][k], c.shown);
    // Columns not named stay empty: blanks, NULL on reading.
    for (size_t other = 0; other < 7; ++other)
      if (other != k) {
        EXPECT_EQ(Rows("mrg7493.dbf")[i][other], "") << order[other];
      }
  }
}

// Each insert must update the row count and move the end-of-file byte past the new record
// immediately, not only when the table is closed.
TEST_F(WriteTest, HeaderCountAndEndMarkerStayRightAfterEveryInsert) {
  Exec(kCreateStandard);
  for (int i = 1; i <= 3; ++i) {
    Exec(std::string(kInsertHead) + "181000,'Ф','И','О','7493/0086','1','" + std::to_string(i) +
         "')");
    const std::string b = ReadBytes(PathOf("mrg7493.dbf"));  // while the table is still held open
    EXPECT_EQ(Le(b, 4, 4), static_cast<uint32_t>(i));
    EXPECT_EQ(b.at(kStdHeader + i * kStdRecord), '\x1A');
  }
  // Closing cuts the file to its exact size: header, three records and the end-of-file byte.
  db_.CloseTables();
  EXPECT_EQ(std::filesystem::file_size(PathOf("mrg7493.dbf")), kStdHeader + 3 * kStdRecord + 1);
}

// A database that goes lets go of its tables: their padding is cut and no
// handle stays (Windows lets no one delete a file a process holds open).
// Another database's tables are not its own.
TEST_F(WriteTest, ADatabaseLetsItsTablesGoWhenItGoes) {
  Exec(kCreateStandard);
  Exec("create table 'other.dbf' (A CHAR(1))");
  Exec("insert into 'other.dbf' (A) values ('x')");
  {
    // A second Database with its own table handles; leaving this scope destroys it.
    Database db(HostFileSystem());
    Exec(db, std::string(kInsertHead) + "181000,'Ф','И','О','7493/0086','1','2')");
  }
  // Its table is cut to header, one record and end mark once that database is gone.
  EXPECT_EQ(std::filesystem::file_size(PathOf("mrg7493.dbf")), kStdHeader + kStdRecord + 1);
  // Removal succeeds, so the destroyed database left no open handle.
  EXPECT_TRUE(std::filesystem::remove(PathOf("mrg7493.dbf")));
  // other.dbf is 32 + 32 + 1 = 65 header bytes, a 2-byte record and the end mark; while db_ still
  // holds it the file is longer than that 68.
  EXPECT_GT(std::filesystem::file_size(PathOf("other.dbf")), 32u + 32 + 1 + 2 + 1);
  db_.CloseTables();
  EXPECT_EQ(std::filesystem::file_size(PathOf("other.dbf")), 32u + 32 + 1 + 2 + 1);
}

TEST_F(WriteTest, UpdateSetsEveryLiveRowAndLeavesDeletedOnes) {
  CopyFixture("deleted.dbf");
  const std::string before = ReadBytes(PathOf("deleted.dbf"));
  Exec("update 'deleted.dbf' set SUMMA=7, OT_KOD='x'");
  const std::string after = ReadBytes(PathOf("deleted.dbf"));
  ASSERT_EQ(after.size(), before.size());
  // Header size and record length come from the fixture's own header rather than fixed numbers.
  const size_t header = Le(before, 8, 2), length = Le(before, 10, 2);
  for (size_t r = 0; r < 5; ++r) {
    const std::string was = before.substr(header + r * length, length);
    const std::string now = after.substr(header + r * length, length);
    // Rows whose flag byte is '*' are deleted and must keep every byte.
    if (was[0] == '*') {
      EXPECT_EQ(now, was) << r;
    } else {
      // A live row becomes the blank flag, OT_KOD 'x' padded to width 9, then SUMMA "7.00"
      // right-aligned in 11 (seven blanks); 1 + 9 + 11 = 21 bytes.
      EXPECT_EQ(now, " x" + std::string(8 + 7, ' ') + "7.00") << r;
    }
  }
  EXPECT_EQ(Rows("deleted.dbf"), (std::vector<std::vector<std::string>>(3, {"x", "7"})));
}

TEST_F(WriteTest, WhereComparesTextTrimmedAndNumbersByValue) {
  CopyFixture("std_1251.dbf", "SPISOK.DBF");
  Exec("update 'SPISOK.DBF' set NAME='A' where OT_KOD='7493/0086'");  // stored "7493/0086 " (width
                                                                      // 10)
  Exec("update 'spisok.dbf' set NAME='B' where OT_KOD=' 7493/0164  '");
  Exec("update 'SPISOK.DBF' set NAME='C' where SUMMA='1500'");  // stored "1500.00"
  Exec("update 'SPISOK.DBF' set NAME='D' where summa=-3.50");
  Exec("update 'SPISOK.DBF' set NAME='E' where LCHET=''");  // NULL
  // '7493/008' is a prefix of stored codes but not equal to any trimmed value, so no row changes.
  Exec("update 'SPISOK.DBF' set NAME='never' where OT_KOD='7493/008'");
  std::vector<std::string> names;
  for (const auto& row : Rows("SPISOK.DBF")) names.push_back(row[2]);
  // Rows in file order: Ivanov by code (A), Petr by 1500 (C), Smith by trimmed code (B), Shchukina
  // by -3.50 (D), and the row with no LCHET by the empty literal (E).
  EXPECT_EQ(names, (std::vector<std::string>{"A", "C", "B", "D", "E"}));
}

TEST_F(WriteTest, TheLchetUpdatesOfBothLayouts) {
  CopyFixture("std_1251.dbf", "SPISOK.DBF");
  CopyFixture("benefit_65.dbf", "BENEFIT.DBF");
  // SPISOK's LCHET is numeric and BENEFIT's is CHAR(6); the numeric literal and the quoted one
  // both end up reading as 181000.
  Exec("update 'SPISOK.DBF' set lchet=181000");
  Exec("update 'BENEFIT.DBF' set lchet='181000'");
  for (const auto& row : Rows("SPISOK.DBF")) EXPECT_EQ(row[0], "181000");
  for (const auto& row : Rows("BENEFIT.DBF")) EXPECT_EQ(row[0], "181000");
}

TEST_F(WriteTest, TablesMarked866AreWrittenIn866) {
  CopyFixture("std_866.dbf", "S.DBF");
  Exec("insert into 'S.DBF' (FAMILY,SUMMA) values ('Ёжиков','1')");
  Exec("update 'S.DBF' set NAME='Ёж' where FAMILY='Ёжиков'");
  const std::string b = ReadBytes(PathOf("S.DBF"));
  const size_t header = Le(b, 8, 2), length = Le(b, 10, 2);
  // std_866 holds five rows, so index 5 is the row just inserted.
  const std::string rec = b.substr(header + 5 * length, length);
  // FAMILY starts at 7 and NAME at 27 in this layout; each letter takes one byte in 866.
  EXPECT_EQ(rec.substr(7, 6), "\xF0\xA6\xA8\xAA\xAE\xA2");  // Ёжиков in 866
  EXPECT_EQ(rec.substr(27, 2), "\xF0\xA6");
  EXPECT_EQ(Rows("S.DBF").back()[1], "Ёжиков");
  EXPECT_EQ(Rows("S.DBF").back()[2], "Ёж");
}

// Each statement is refused; the message names what and where.
struct RefusedCase {
  const char* statement;
  // Substrings that must each appear somewhere in the message.
  std::vector<const char*> mentions;
};

// Every statement targets mrg7493.dbf or a missing file, so comparing that one file's bytes covers
// all of them.
const RefusedCase kRefusedStatements[] = {
    {"insert into 'mrg7493.dbf' (LCHET) values (1234567)",
     {"mrg7493.dbf", "LCHET", "1234567", "NUMERIC(6,0)"}},
    {"insert into 'mrg7493.dbf' (SUMMA) values ('1000000000')",
     {"mrg7493.dbf", "SUMMA", "1000000000"}},
    {"insert into 'mrg7493.dbf' (SUMMA) values ('12,5')", {"SUMMA", "12,5", "not a number"}},
    {"insert into 'mrg7493.dbf' (FAMILY,SUMMA) values ('ok','abc')", {"SUMMA", "abc"}},
    {"insert into 'mrg7493.dbf' (B3) values ('01')", {"mrg7493.dbf", "B3"}},
    {"insert into 'mrg7493.dbf' (FAMILY,family) values ('a','b')", {"family", "twice"}},
    {"insert into 'mrg7493.dbf' (FAMILY,NAME) values ('a')",
     {"mrg7493.dbf", "2 columns", "1 values"}},
    {"insert into 'mrg7493.dbf' (FAMILY) values ('a'", {"position 47", "expected \")\""}},
    {"insert into 'nothere.dbf' (FAMILY) values ('a')", {"nothere.dbf", "does not exist"}},
    {"update 'mrg7493.dbf' set SUMMA='x'", {"SUMMA", "'x'"}},
    {"update 'mrg7493.dbf' set FAMILY='a', LCHET=9999999", {"LCHET", "9999999"}},
    {"update 'mrg7493.dbf' set FAMILY='a' where B3='1'", {"mrg7493.dbf", "B3"}},
    {"update 'mrg7493.dbf' set FAMILY='a' where SUMMA='x'", {"SUMMA", "'x'", "WHERE"}},
    {"create table 'mrg7493.dbf' (ABCDEFGHIJK CHAR(2))", {"ABCDEFGHIJK", "1 to 10"}},
    {"create table 'mrg7493.dbf' (A CHAR(2), a CHAR(3))", {"twice"}},
    {"create table 'mrg7493.dbf' (A CHAR(0))", {"CHAR width"}},
    {"create table 'mrg7493.dbf' (A NUMERIC(3,2))", {"NUMERIC scale"}},
    {"create table 'mrg7493.dbf' (A NUMERIC(21,0))", {"NUMERIC precision"}},
};

// One row is present first so a refused insert or update has existing bytes it could disturb.
TEST_F(WriteTest, RefusedStatementsChangeNoByte) {
  Exec(kCreateStandard);
  Exec(std::string(kInsertHead) + "181000,'Ф','И','О','7493/0086','1','1520.5')");
  const std::string before = ReadBytes(PathOf("mrg7493.dbf"));
  for (const RefusedCase& c : kRefusedStatements) {
    const std::string message = Refusal(c.statement);
    ASSERT_FALSE(message.empty()) << "accepted: " << c.statement;
    for (const char* m : c.mentions) EXPECT_NE(message.find(m), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(PathOf("mrg7493.dbf")), before) << c.statement;
  }
  // A refused insert into a missing table must not create it.
  EXPECT_FALSE(std::filesystem::exists(PathOf("nothere.dbf")));
}

// Each type's rules refuse in the same words whichever statement meets
// them: the whole message, file, column and value included.
TEST_F(WriteTest, TheTypesRefusalsAreWordForWord) {
  CopyFixture("vfp_866.dbf", "V.DBF");
  // Expected message prefixes: statements on an existing table name the table and column; CREATE
  // TABLE names the file it would make and the column.
  const std::string v = "Table " + PathOf("V.DBF").string() + ", column ";
  const std::string n = "Create table " + PathOf("N.DBF").string() + ": column A ";
  const struct {
    const char* statement;
    std::string message;
  } cases[] = {
      {"insert into 'V.DBF' (SUMMA) values ('x')", v + "SUMMA: value 'x' is not a number"},
      {"insert into 'V.DBF' (SUMMA) values (123456789.5)",
       v + "SUMMA: value '123456789.5' does not fit NUMERIC(11,2)"},
      {"insert into 'V.DBF' (KOL) values ('1.5')",
       v + "KOL: value '1.5' is not a whole number from -2147483648 to 2147483647"},
      {"insert into 'V.DBF' (DATA) values ('20240101')",
       v + "DATA: value '20240101' cannot be stored: the engine does not write date fields"},
      {"update 'V.DBF' set FAMILY='a' where SUMMA='x'",
       v + "SUMMA: value 'x' in WHERE is not a number"},
      {"update 'V.DBF' set FAMILY='a' where KOL=' y '",
       v + "KOL: value ' y ' in WHERE is not a number"},
      {"update 'V.DBF' set FAMILY='a' where FLAG='T'",
       v + "FLAG: the engine cannot compare logical fields"},
      {"create table 'N.DBF' (A CHAR(255))", n + "CHAR width must be 1 to 254"},
      {"create table 'N.DBF' (A NUMERIC(0,0))", n + "NUMERIC precision must be 1 to 20"},
      {"create table 'N.DBF' (A NUMERIC(5,4))",
       n + "NUMERIC scale must leave room for the point and one digit"},
  };
  const std::string before = ReadBytes(PathOf("V.DBF"));
  for (const auto& c : cases) {
    EXPECT_EQ(Refusal(c.statement), c.message) << c.statement;
    EXPECT_EQ(ReadBytes(PathOf("V.DBF")), before) << c.statement;
  }
  // A refused CREATE TABLE leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(PathOf("N.DBF")));
}

// File faults the disk cannot be made to show on demand: each statement
// fails with the file's name and the system's reason, and no byte changes.
TEST_F(WriteTest, FileFaultsFailTheStatementAndChangeNoByte) {
  using At = FailingFileSystem::FailAt;
  struct FaultCase {
    At at;
    std::string statement;
    const char* reason;
  };
  // Each case makes one file-system step fail; the Rename and Create cases both fail CREATE TABLE
  // on the existing table's name.
  const FaultCase cases[] = {
      {At::Reserve, std::string(kInsertHead) + "1,'Ф','И','О','7493/0086','1','2')",
       "Cannot extend table"},
      {At::WriteAt, "update 'mrg7493.dbf' set LCHET=181000", "Cannot write table"},
      {At::Rename, kCreateStandard, "Cannot create file"},
      {At::Create, kCreateStandard, "Cannot create file"},
  };
  Exec(kCreateStandard);
  Exec(std::string(kInsertHead) + "181000,'Ф','И','О','7493/0086','1','1520.5')");
  // Closing cuts the table to its final size before the reference bytes are taken, so db_'s
  // padding does not count against later comparisons.
  db_.CloseTables();
  const std::string before = ReadBytes(PathOf("mrg7493.dbf"));
  for (const FaultCase& c : cases) {
    FailingFileSystem failing;
    failing.fail_at = c.at;
    // A separate Database over the failing file system, so the fault cannot reach db_'s handles.
    Database faulty(failing);
    const std::string message = MessageOf([&] { Exec(faulty, c.statement); });
    // Closing the faulty database releases its handles before the file on disk is compared.
    faulty.CloseTables();
    // Exactly one fault was raised, so the statement did reach the failing step.
    EXPECT_EQ(failing.faults, 1) << c.statement;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find(PathOf("mrg7493.dbf").string()), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(PathOf("mrg7493.dbf")), before) << c.statement;
    // The directory still holds only the table, so nothing else was left behind by the failed
    // statement.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir()), {}), 1) << c.statement;
  }
}

// Another program writes its row over the engine's growth padding, in place:
// the engine, letting go of the file, must not cut that row off.
TEST_F(WriteTest, ARowWrittenInPlaceByAnotherProgramIsNotCutOff) {
  Exec(kCreateStandard);
  Exec(std::string(kInsertHead) + "1,'a','','','','','1')");
  // Starts from the header and the one row the engine wrote, then appends a blank live row and an
  // end mark.
  std::string b = ReadBytes(PathOf("mrg7493.dbf")).substr(0, kStdHeader + kStdRecord);
  b += " " + std::string(kStdRecord - 1, ' ') + "\x1A";
  // Sets the low byte of the row count (offset 4) to 2 for the added row.
  b[4] = 2;
  std::fstream other(PathOf("mrg7493.dbf"), std::ios::binary | std::ios::in | std::ios::out);
#ifdef _WIN32
  // Windows: no other program may open for writing a table the engine
  // holds open for writing.
  EXPECT_FALSE(other.is_open());
  return;
#endif
  // Written through a stream opened in|out, which overwrites the file's start in place without
  // truncating it.
  other << b;
  other.close();
  db_.CloseTables();
  // Only the prefix is compared: the engine may leave bytes after the end mark, but must not cut
  // the added row or its end mark.
  EXPECT_EQ(ReadBytes(PathOf("mrg7493.dbf")).substr(0, b.size()), b);
  EXPECT_EQ(Rows("mrg7493.dbf").size(), 2u);
}

TEST_F(WriteTest, ATableChangedBehindTheEnginesBackIsReopened) {
  Exec(kCreateStandard);
  Exec(std::string(kInsertHead) + "1,'a','','','','','1')");
  // Another program appends a row of its own in place (same file, new count).
  CopyFixture("std_1251.dbf", "other.dbf");
  {
    std::string b = ReadBytes(PathOf("mrg7493.dbf"));
    // Keeps header and first row, then adds a blank row with row count 2.
    b.resize(kStdHeader + kStdRecord);
    b += " " + std::string(kStdRecord - 1, ' ') + "\x1A";
    b[4] = 2;
#ifdef _WIN32
    // Windows lets no other program open for writing a table the engine
    // holds open for writing.
    EXPECT_FALSE(
        std::fstream(PathOf("mrg7493.dbf"), std::ios::binary | std::ios::in | std::ios::out)
            .is_open());
    return;
#else
    WriteBytes(PathOf("mrg7493.dbf"), b);
#endif
  }
  // The engine must see the new count and append as third row instead of overwriting the second.
  Exec(std::string(kInsertHead) + "3,'c','','','','','3')");
  auto rows = Rows("mrg7493.dbf");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][0], "3");
  // The file replaced by another one altogether: the rows written to the
  // one held are not in it, which the next statement reports; the one after
  // it takes the new file.
  std::filesystem::rename(PathOf("other.dbf"), PathOf("mrg7493.dbf"));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_NE(Refusal("insert into 'mrg7493.dbf' (FAMILY) values ('new')").find("replaced"),
            std::string::npos);
  Exec("insert into 'mrg7493.dbf' (FAMILY) values ('new')");
  rows = Rows("mrg7493.dbf");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[5][1], "new");
}

// Another program cuts or replaces a table the engine holds open for its
// inserts, between two statements: the next statement fails naming the
// table (the engine's rows in it are lost, so going on would leave a table
// missing rows), never a crash through a view of pages no longer in the
// file. Windows lets no one cut or replace a file the engine holds, so
// there the change is refused and the engine goes on.
TEST_F(WriteTest, ATableCutOrReplacedWhileTheEngineHoldsItIsAnErrorNamingIt) {
  // Full-row insert used by most cases below.
  const std::string insert = std::string(kInsertHead) + "1,'a','','','','','1')";
  const struct {
    const char* name;
    // Byte length to cut the file to; ignored in the replace cases.
    uint64_t cutTo;  // or, when replacing, unused
    bool replace;
    int waitMs;  // after the change: past the engine's look at the path, or not
    std::string statement;
    const char* error;
  } cases[] = {
      {"emptied, then an insert at once", 0, false, 0, insert, "cut short"},
      {"cut to its header, then an insert at once", kStdHeader, false, 0, insert, "cut short"},
      {"cut into its rows, then an insert later", kStdHeader + 10 * kStdRecord, false, 30, insert,
       "cut short"},
      {"emptied, then an update at once", 0, false, 0, "update 'mrg7493.dbf' set lchet=181000",
       "cut short"},
      {"replaced, then an insert at once", 0, true, 0, insert, "replaced"},
      {"replaced, then an insert later", 0, true, 30, insert, "replaced"},
  };
  for (const auto& c : cases) {
    // Each case starts with the table released and recreated, so the changes of one case do not
    // carry into the next.
    db_.CloseTables();
    Exec(kCreateStandard);
    // Three thousand rows make the file large enough that a cut to ten records falls inside its
    // rows.
    for (int i = 0; i < 3000; ++i) Exec(insert);
    std::error_code refused;
    if (c.replace) {
      Exec("create table 'other.dbf' (LCHET NUMERIC(6,0),FAMILY CHAR(20))");
      std::filesystem::rename(PathOf("other.dbf"), PathOf("mrg7493.dbf"), refused);
    } else {
      std::filesystem::resize_file(PathOf("mrg7493.dbf"), c.cutTo, refused);
    }
    if (c.waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.waitMs));
#ifdef _WIN32
    // On Windows the cut or rename is refused while the engine holds the file.
    EXPECT_TRUE(refused) << c.name;
    Exec(c.statement);
    db_.CloseTables();
    // With the change refused, the insert simply adds a row: 3001, while the update leaves 3000.
    EXPECT_EQ(Rows("mrg7493.dbf").size(), c.statement == insert ? 3001u : 3000u) << c.name;
    std::filesystem::remove(PathOf("other.dbf"));
#else
    // Elsewhere the change must succeed, or the case would not test anything.
    ASSERT_FALSE(refused) << c.name << ": " << refused.message();
    const std::string message = MessageOf([&] { Exec(c.statement); });
    EXPECT_NE(message.find("Table " + PathOf("mrg7493.dbf").string()), std::string::npos)
        << c.name << ": " << message;
    EXPECT_NE(message.find(c.error), std::string::npos) << c.name << ": " << message;
    if (c.replace) {  // the statement after the error takes the new table
      Exec("insert into 'mrg7493.dbf' (FAMILY) values ('new')");
      // The replacement table started empty, so after the error the next insert gives it its only
      // row.
      EXPECT_EQ(Rows("mrg7493.dbf").size(), 1u) << c.name;
    }
#endif
  }
}

// Another program cuts or replaces a table while a query walks it: the walk
// ends with an error naming the table, not with the rows of a file that is
// no longer the table (or, where the system refuses the change, whole).
TEST_F(WriteTest, ATableCutOrReplacedWhileAQueryWalksItIsAnErrorNamingIt) {
  const struct {
    const char* name;
    bool replace;
    const char* error;
  } cases[] = {
      {"cut", false, "the file was shortened while it was read"},
      {"replaced", true, "was replaced or removed by another program while it was read"},
  };
  for (const auto& c : cases) {
    Exec(kCreateStandard);
    // Enough rows that the cut to five records removes most of what the walk still has to read.
    for (int i = 0; i < 5000; ++i) Exec(std::string(kInsertHead) + "1,'a','','','','','1')");
    // Releases db_'s handle so the change below meets only the query's reading.
    db_.CloseTables();
    Query q(db_);
    q.DatabaseName = Dir();
    q.SQL.Add("select * from 'mrg7493.dbf'");
    q.Open();
    ASSERT_TRUE(q.FindFirst());
    std::error_code refused;
    if (c.replace) {
      Exec("create table 'other.dbf' (LCHET NUMERIC(6,0),FAMILY CHAR(20))");
      std::filesystem::rename(PathOf("other.dbf"), PathOf("mrg7493.dbf"), refused);
    } else {
      std::filesystem::resize_file(PathOf("mrg7493.dbf"), kStdHeader + 5 * kStdRecord, refused);
    }
    // Counts from 1 because FindFirst already stood on the first row.
    int rows = 1;
    const std::string message = MessageOf([&] {
      while (q.FindNext()) ++rows;
    });
    q.Close();
    // Where the system refused the change, the walk must finish over all 5000 rows with no error.
    if (refused) {
      EXPECT_EQ(message, "") << c.name;
      EXPECT_EQ(rows, 5000) << c.name;
      std::filesystem::remove(PathOf("other.dbf"));
      continue;
    }
    EXPECT_NE(message.find("Table " + PathOf("mrg7493.dbf").string()), std::string::npos)
        << c.name << ": " << message;
    EXPECT_NE(message.find(c.error), std::string::npos) << c.name << ": " << message;
  }
}

// The benefit layout keeps LCHET as CHAR(6) and adds B3; one full insert must read back field by
// field.
TEST_F(WriteTest, BenefitLayoutTableTakesItsRow) {
  Exec(
      "create table 'mrg7493.dbf' (LCHET CHAR(6),FAMILY CHAR(20),NAME CHAR(20),FATHER "
      "CHAR(20),OT_KOD CHAR(9),"
      "NCHETA CHAR(25),SUMMA NUMERIC(11,2),B3 CHAR(2))");
  Exec(
      "insert into 'mrg7493.dbf' (LCHET,FAMILY,NAME,FATHER,OT_KOD,NCHETA,SUMMA,B3) values "
      "('181000','Ёлкин','Пётр','Ильич','7493/0086','1234567890123456789012345','1520.5','01')");
  EXPECT_EQ(Rows("mrg7493.dbf"),
            (std::vector<std::vector<std::string>>{{"181000", "Ёлкин", "Пётр", "Ильич", "7493/0086",
                                                    "1234567890123456789012345", "1520,5", "01"}}));
}

TEST_F(WriteTest, AppendsToAVisualFoxProTableFillOtherTypesEmpty) {
  CopyFixture("vfp_866.dbf", "V.DBF");
  Exec("insert into 'V.DBF' (SUMMA,FAMILY) values ('2.25','Новый')");
  // The integer KOL shows 0 when not written, while date and logical fields stay empty.
  EXPECT_EQ(Rows("V.DBF").back(), (std::vector<std::string>{"Новый", "2,25", "0", "", ""}));
  EXPECT_NE(Refusal("insert into 'V.DBF' (DATA) values ('20240101')").find("date"),
            std::string::npos);
  EXPECT_NE(Refusal("update 'V.DBF' set FLAG='T'").find("logical"), std::string::npos);
  // Three fixture rows plus the one insert; both refusals added nothing.
  EXPECT_EQ(Rows("V.DBF").size(), 4u);
}

TEST_F(WriteTest, HiddenSystemFieldsAreFilledButNeitherShownNorNamed) {
  CopyFixture("fox_30.dbf", "F.DBF");
  Exec("insert into 'F.DBF' (OT_KOD) values ('new')");
  const std::string b = ReadBytes(PathOf("F.DBF"));
  // The byte taken is the last of a 39-byte record at row index 4 (0-based) past the header; it
  // must be zero.
  EXPECT_EQ(b[static_cast<size_t>(Le(b, 8, 2)) + 4 * 39 + 38], '\0');  // _NullFlags of the new row
  EXPECT_EQ(Rows("F.DBF").back(), (std::vector<std::string>{"new", "", "", "", ""}));
  // Hidden fields cannot be named in a statement; the refusal says the column does not exist.
  EXPECT_NE(Refusal("insert into 'F.DBF' (_NullFlags) values ('1')").find("no column _NullFlags"),
            std::string::npos);
}

TEST_F(WriteTest, TwoSpellingsOfTheDirectoryWriteOneTable) {
  Exec(kCreateStandard);
  Query a(db_), b(db_);
  a.DatabaseName = Dir();
  // The same directory spelled with "/./" must lead to the same open table, not a second handle.
  b.DatabaseName = Dir() + "/./";
  for (int i = 0; i < 4; ++i) {
    // Alternates between the two spellings, so rows 0..3 must come back in insertion order.
    Query& q = i % 2 ? b : a;
    q.SQL.Clear();
    q.SQL.Add("insert into 'mrg7493.dbf' (LCHET) values (" + std::to_string(i) + ")");
    q.ExecSQL();
  }
  std::vector<std::string> got;
  for (const auto& row : Rows("mrg7493.dbf")) got.push_back(row[0]);
  EXPECT_EQ(got, (std::vector<std::string>{"0", "1", "2", "3"}));
}

// The combined table as the processing run builds it, read by other readers.
class ReadersTest : public WriteTest {
 protected:
  // Builds three rows: two full ones, one with only FAMILY and an empty SUMMA, then moves the
  // first row's code to 7493/0165.
  void SetUp() override {
    WriteTest::SetUp();
    Exec(kCreateStandard);
    Exec(std::string(kInsertHead) +
         "181000,'ФАМИЛИЯ','ИМЯ','ОТЧЕСТВО','7493/0086','12345678901234567890','1520.5')");
    Exec(std::string(kInsertHead) + "181000,'Ёлкин','Пётр','','7493/0164','40817','0.05')");
    Exec("insert into 'mrg7493.dbf' (FAMILY,SUMMA) values ('Пустой','')");
    Exec("update 'mrg7493.dbf' set OT_KOD='7493/0165' where OT_KOD='7493/0086'");
  }
};

TEST_F(ReadersTest, Dbfread) {
  KVOTER_SKIP_ON_WINDOWS_LINUX_PROGRAM();
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const auto r = dbtest::RunCommand(
      "/usr/bin/python3 -c \"import sys, dbfread\n"
      "for rec in dbfread.DBF(sys.argv[1]):\n"
      "    print('|'.join('' if v is None else str(v) for v in rec.values()))\" " +
      PathOf("mrg7493.dbf").string());
  // A missing dbfread module skips the test instead of failing it.
  if (r.output.find("No module named") != std::string::npos) GTEST_SKIP() << r.output;
  ASSERT_TRUE(r.ok) << r.output;
  // dbfread prints Python values: a point, not a comma, and an empty field for None.
  EXPECT_EQ(r.output,
            "181000|ФАМИЛИЯ|ИМЯ|ОТЧЕСТВО|7493/0165|12345678901234567890|1520.5\n"
            "181000|Ёлкин|Пётр||7493/0164|40817|0.05\n"
            "|Пустой|||||\n");
}

TEST_F(ReadersTest, DbfreadReadsRowsAppendedToAForeign866List) {
  KVOTER_SKIP_ON_WINDOWS_LINUX_PROGRAM();
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  CopyFixture("std_866.dbf", "SPISOK.DBF");
  // std_866 was written by another program; the update and insert must keep the file readable by
  // dbfread with its 866 text.
  Exec("update 'SPISOK.DBF' set lchet=181000");
  Exec("insert into 'SPISOK.DBF' (FAMILY,SUMMA,OT_KOD) values ('Ёжиков','0.5','7493/0001')");
  const auto r = dbtest::RunCommand(
      "/usr/bin/python3 -c \"import sys, dbfread\n"
      "for rec in dbfread.DBF(sys.argv[1]):\n"
      "    print(rec['LCHET'], rec['FAMILY'], rec['OT_KOD'], rec['SUMMA'])\" " +
      PathOf("SPISOK.DBF").string());
  if (r.output.find("No module named") != std::string::npos) GTEST_SKIP() << r.output;
  ASSERT_TRUE(r.ok) << r.output;
  // The inserted row has no LCHET, read as None; the row without SUMMA also reads None.
  EXPECT_EQ(r.output,
            "181000 Иванов 7493/0086 1520.5\n"
            "181000 Пётр-Ёлкин 7493/00861 1500.0\n"
            "181000 Smith №5 7493/0164 0.05\n"
            "181000 Щукина 7493/7493 -3.5\n"
            "181000 Без суммы 7493/0000 None\n"
            "None Ёжиков 7493/0001 0.5\n");
}

// Visual FoxPro lists may hold LCHET as a 4-byte integer: the LCHET update
// of either layout and inserts write it, little-endian, as dbfread reads it.
TEST_F(WriteTest, IntegerColumnsAreWrittenInUpdatesAndInserts) {
  // The python check comes first so the whole test skips where dbfread cannot run, even though the
  // engine checks come before it.
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  CopyFixture("vfp_lchet.dbf", "SPISOK.DBF");
  Exec("update 'SPISOK.DBF' set lchet=181000");
  for (const auto& row : Rows("SPISOK.DBF")) EXPECT_EQ(row[0], "181000");
  // The quoted form must also be accepted for the integer column.
  Exec("update 'SPISOK.DBF' set lchet='181001' where FAMILY='Пусто'");
  Exec("insert into 'SPISOK.DBF' (LCHET,FAMILY) values (-2147483648,'Мин')");
  Exec("insert into 'SPISOK.DBF' (FAMILY,LCHET,SUMMA) values ('Макс','2147483647','1')");
  // 7.00 is a whole value, so it is accepted for an integer column.
  Exec("insert into 'SPISOK.DBF' (LCHET,FAMILY) values (7.00,'Целое')");
  // An insert that leaves LCHET out stores 0 in it, which dbfread shows as 0.
  Exec("insert into 'SPISOK.DBF' (FAMILY) values ('Без')");
  Exec("update 'SPISOK.DBF' set SUMMA='2' where LCHET=7");
  const std::string b = ReadBytes(PathOf("SPISOK.DBF"));
  // The first record's LCHET sits after the flag byte as four little-endian bytes.
  EXPECT_EQ(b.substr(Le(b, 8, 2) + 1, 4), std::string("\x08\xC3\x02\x00", 4));  // 181000

  const std::string before = ReadBytes(PathOf("SPISOK.DBF"));
  const struct {
    const char* statement;
    const char* value;
  } refused[] = {
      {"update 'SPISOK.DBF' set lchet=2147483648", "2147483648"},
      {"update 'SPISOK.DBF' set lchet='-2147483649'", "-2147483649"},
      {"update 'SPISOK.DBF' set lchet=1.5", "1.5"},
      {"update 'SPISOK.DBF' set lchet='18 1000'", "18 1000"},
      {"insert into 'SPISOK.DBF' (LCHET) values ('')", ""},
      {"insert into 'SPISOK.DBF' (LCHET) values ('abc')", "abc"},
  };
  for (const auto& c : refused) {
    const std::string message = Refusal(c.statement);
    // Each refusal must begin with table, column and the value exactly as given, empty string
    // included.
    EXPECT_EQ(message.rfind("Table " + PathOf("SPISOK.DBF").string() + ", column LCHET: value '" +
                                c.value + "' ",
                            0),
              0u)
        << c.statement << ": " << message;
    EXPECT_EQ(ReadBytes(PathOf("SPISOK.DBF")), before) << c.statement;
  }

  db_.CloseTables();
  // Checked only after the engine checks above, so those still run where the external reader is
  // skipped.
  KVOTER_SKIP_ON_WINDOWS_LINUX_PROGRAM();
  const auto r = dbtest::RunCommand(
      "/usr/bin/python3 -c \"import sys, dbfread\n"
      "for rec in dbfread.DBF(sys.argv[1]):\n"
      "    print(rec['LCHET'], rec['FAMILY'], rec['SUMMA'])\" " +
      PathOf("SPISOK.DBF").string());
  if (r.output.find("No module named") != std::string::npos) GTEST_SKIP() << r.output;
  ASSERT_TRUE(r.ok) << r.output;
  EXPECT_EQ(r.output,
            "181000 Иванов 1520.5\n"
            "181001 Пусто None\n"
            "181000 Ёлкин 0.5\n"
            "-2147483648 Мин None\n"
            "2147483647 Макс 1.0\n"
            "7 Целое 2.0\n"
            "0 Без None\n");
}

TEST_F(ReadersTest, Ogrinfo) {
  KVOTER_SKIP_ON_WINDOWS_LINUX_PROGRAM();
  if (!std::filesystem::exists("/usr/bin/ogrinfo")) GTEST_SKIP() << "no ogrinfo";
  // Released first so ogrinfo reads the table cut to its exact size.
  db_.CloseTables();
  const auto r = dbtest::RunCommand("/usr/bin/ogrinfo -al -ro " + PathOf("mrg7493.dbf").string());
  ASSERT_TRUE(r.ok) << r.output;
  // Each line must appear somewhere in the output; field order and the lines between them are not
  // checked.
  const char* expected[] = {"Feature Count: 3",
                            "FAMILY (String) = ФАМИЛИЯ",
                            "OT_KOD (String) = 7493/0165",
                            "NCHETA (String) = 12345678901234567890",
                            "SUMMA (Real) = 1520.5",
                            "LCHET (Integer) = 181000",
                            "FAMILY (String) = Ёлкин",
                            "NAME (String) = Пётр",
                            "SUMMA (Real) = 0.05",
                            "FAMILY (String) = Пустой",
                            "SUMMA (Real) = (null)"};
  for (const char* line : expected)
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

}  // namespace

namespace {

// One query object runs a run of INSERTs that share a head, change the
// table or the column list, or break inside their values: each statement
// acts as if read alone, and a refusal reads as a fresh query's would.
TEST_F(WriteTest, InsertsSharingTheirHeadActAsIfEachWereReadAlone) {
  Exec("create table 'A.DBF' (LCHET NUMERIC(6,0),FAMILY CHAR(20))");
  Exec("create table 'B.DBF' (FAMILY CHAR(20),LCHET NUMERIC(6,0))");
  struct Step {
    const char* statement;
    bool refused;
  };
  const Step steps[] = {
      {"insert into 'A.DBF' (LCHET,FAMILY) values (1,'X')", false},
      {"insert into 'A.DBF' (LCHET,FAMILY) values (2,'Y''s')", false},
      {"insert into 'A.DBF' (LCHET,FAMILY) values (3,'Z'", true},       // no closing ")"
      {"insert into 'A.DBF' (LCHET,FAMILY) values ('abc','Z')", true},  // no number
      {"insert into 'A.DBF' (LCHET,FAMILY) values (3)", true},          // one value short
      {"insert into 'B.DBF' (LCHET,FAMILY) values (4,'W')", false},
      {"insert into 'A.DBF' (FAMILY,LCHET) values ('V',5)", false},
      {"insert into 'A.DBF' (LCHET,NAME) values (6,'U')", true},  // A has no NAME
      {"insert into 'A.DBF' (LCHET,FAMILY) values (6,'U')", false},
  };
  // One query object reused for every step, so state kept from one statement could leak into the
  // next.
  Query warm(db_);
  warm.DatabaseName = Dir();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.statement);
    const std::string warmMessage = MessageOf([&] {
      warm.SQL.Clear();
      warm.SQL.Add(step.statement);
      warm.ExecSQL();
    });
    EXPECT_EQ(warmMessage.empty(), !step.refused) << warmMessage;
    // Accepted steps have no refusal to compare.
    if (!step.refused) continue;
    // A new query over the same database must refuse the same statement with the same message.
    Query fresh(db_);
    fresh.DatabaseName = Dir();
    fresh.SQL.Add(step.statement);
    EXPECT_EQ(MessageOf([&] { fresh.ExecSQL(); }), warmMessage);
  }
  using Table = std::vector<std::vector<std::string>>;
  // Only accepted steps add rows; A.DBF gets 1, 2, 5 and 6.
  EXPECT_EQ(Rows("A.DBF"), (Table{{"1", "X"}, {"2", "Y's"}, {"5", "V"}, {"6", "U"}}));
  // B.DBF lists FAMILY first, so its one row reads "W" then "4".
  EXPECT_EQ(Rows("B.DBF"), (Table{{"W", "4"}}));
}

}  // namespace
