// Reading lists written by an independent writer (python3-dbf) and odd but
// legal files made byte by byte (see testdata/make_fixtures.py).
#include <gtest/gtest.h>

#include "dbase/query.h"
#include "dbase/test_support.h"

namespace {

using dbtest::To1251;
using Rows = std::vector<std::vector<std::string>>;

// Expected shape of one column: its name, the type both FieldDefs and Fields report, and the
// FieldDefs Size, which the cases give as the width for text columns and as 0 for number, date,
// integer and logical ones.
struct ColumnDef {
  const char* name;
  TFieldType type;
  int size;
};

// One fixture file with the columns and rows it must read back as, in file order.
struct ReadCase {
  const char* file;
  std::vector<ColumnDef> columns;
  Rows rows;
};

const std::vector<ColumnDef> kStandardColumns = {{"LCHET", ftFloat, 0},    {"FAMILY", ftString, 20},
                                                 {"NAME", ftString, 20},   {"FATHER", ftString, 20},
                                                 {"OT_KOD", ftString, 10}, {"NCHETA", ftString, 40},
                                                 {"SUMMA", ftFloat, 0}};

// Each value is written the way Rows() shows it: decimal comma, trailing zeros dropped, "" for a
// NULL or blank field; the last row has no LCHET and no SUMMA.
const Rows kStandardRows = {
    {"1", "Иванов", "Иван", "Иванович", "7493/0086", "40817810000000000001", "1520,5"},
    {"2", "Пётр-Ёлкин", "Семён", "Ильич", "7493/00861", "1234567890123456789012345678901234567890",
     "1500"},
    {"3", "Smith №5", "", "", "7493/0164", "", "0,05"},
    {"4", "Щукина", "Эльза", "Юрьевна", "7493/7493", "42307810", "-3,5"},
    {"", "Без суммы", "", "", "7493/0000", "", ""},
};

// Columns of the two hand-built odd files, which are expected to read identically to each other.
const std::vector<ColumnDef> kOddColumns = {{"OT_KOD", ftString, 10},
                                            {"SUMMA", ftFloat, 0},
                                            {"LCHET", ftFloat, 0},
                                            {"DATA", ftDate, 0},
                                            {"FLAG", ftBoolean, 0}};
const Rows kOddRows = {{"7493/0086", "1520,5", "181000", "09.03.2024", "True"},
                       {"Ёлка", "0,5", "", "", ""},
                       {"7493/0001", "0,05", "-7", "", ""}};

// Each entry is checked as one pass of the loop below; deleted.dbf lists only its three live rows,
// so the expected count leaves out any row marked deleted.
const ReadCase kCases[] = {
    {"std_1251.dbf", kStandardColumns, kStandardRows},
    {"std_866.dbf", kStandardColumns, kStandardRows},
    {"benefit_65.dbf",
     {{"LCHET", ftString, 6},
      {"FAMILY", ftString, 20},
      {"NAME", ftString, 20},
      {"FATHER", ftString, 20},
      {"OT_KOD", ftString, 9},
      {"NCHETA", ftString, 25},
      {"SUMMA", ftFloat, 0},
      {"B3", ftString, 2}},
     {{"000123", "Иванов", "Иван", "Иванович", "7493/0086", "40817810", "181000", "01"},
      {"", "Ёжиков", "", "", "7493/0087", "", "", ""}}},
    {"reordered.dbf",
     {{"SUMMA", ftFloat, 0}, {"FAMILY", ftString, 20}, {"LCHET", ftFloat, 0}},
     {{"12", "Петров", "7"}, {"", "Пусто", ""}}},
    {"deleted.dbf",
     {{"OT_KOD", ftString, 9}, {"SUMMA", ftFloat, 0}},
     {{"7493/0001", "1"}, {"7493/0003", "3"}, {"7493/0004", "4"}}},
    {"vfp_866.dbf",
     {{"FAMILY", ftString, 20},
      {"SUMMA", ftFloat, 0},
      {"KOL", ftInteger, 0},
      {"DATA", ftDate, 0},
      {"FLAG", ftBoolean, 0}},
     {{"Иванов", "1520,5", "-42", "09.03.2024", "True"},
      {"Пусто", "", "0", "", "False"},
      {"Ёлкин", "0,5", "2147483646", "31.12.1999", ""}}},
    {"fox_30.dbf", kOddColumns, kOddRows},
    {"unmarked.dbf", kOddColumns, kOddRows},
};

class ReadTest : public dbtest::TempDirTest {};

// One test walks all fixtures, with SCOPED_TRACE naming the file, so a failure points at the file
// it came from.
TEST_F(ReadTest, ListsReadBackValueForValue) {
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.file);
    CopyFixture(c.file);
    Query q(db_);
    q.DatabaseName = Dir();
    q.SQL.Clear();
    // The table name is quoted here, while other tests leave it bare; both spellings are expected
    // to open.
    q.SQL.Add(std::string("select * from '") + c.file + "'");
    q.Open();
    // ASSERT rather than EXPECT: the loop below indexes c.columns by q's field count and would
    // read past it on a mismatch.
    ASSERT_EQ(q.FieldCount(), static_cast<int>(c.columns.size()));
    for (int i = 0; i < q.FieldCount(); ++i) {
      EXPECT_EQ(q.Fields(i).FieldName(), c.columns[i].name);
      EXPECT_EQ(q.FieldDefs(i).Name, c.columns[i].name);
      EXPECT_EQ(q.FieldDefs(i).DataType, c.columns[i].type) << c.columns[i].name;
      EXPECT_EQ(q.Fields(i).DataType(), c.columns[i].type) << c.columns[i].name;
      EXPECT_EQ(q.FieldDefs(i).Size, c.columns[i].size) << c.columns[i].name;
    }
    // RecordCount counts only the rows the walk will return, so it must equal the expected row
    // list's length.
    EXPECT_EQ(q.RecordCount(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(Rows(c.file), c.rows);
  }
}

TEST_F(ReadTest, RowsWalkFromFindFirstToTheLastFindNext) {
  CopyFixture("deleted.dbf");
  Query q(db_);
  // A trailing slash on the directory is expected to be accepted like the bare path.
  q.DatabaseName = Dir() + "/";
  q.SQL.Add("select * from deleted.dbf");
  q.Open();
  EXPECT_TRUE(q.Active());
  // The field name is given in lower case; FieldByName is expected to find OT_KOD regardless.
  EXPECT_EQ(q.FieldByName("ot_kod").AsString(), "7493/0001");  // open on the first row
  // deleted.dbf holds three live rows, so FindFirst plus two FindNext reach the last one, SUMMA 4,
  // with the deleted rows skipped.
  ASSERT_TRUE(q.FindFirst());
  ASSERT_TRUE(q.FindNext());
  ASSERT_TRUE(q.FindNext());
  EXPECT_EQ(q.FieldByName("SUMMA").AsInteger(), 4);
  // Walking past the end returns false and leaves the cursor where it was, as the next line
  // checks.
  EXPECT_FALSE(q.FindNext());
  EXPECT_EQ(q.FieldByName("SUMMA").AsInteger(), 4);  // stays on the last row
  ASSERT_TRUE(q.FindFirst());
  EXPECT_EQ(q.FieldByName("SUMMA").AsInteger(), 1);
  q.Close();
  EXPECT_FALSE(q.Active());
  // Moving on a closed query raises DbError rather than returning false.
  EXPECT_THROW(q.FindFirst(), DbError);
}

TEST_F(ReadTest, ListNamesMatchWithoutRegardToCase) {
  // The fixture is stored under an upper-case name; both lookups below must find it, and std_1251
  // has five rows.
  CopyFixture("std_1251.dbf", "SPISOK.DBF");
  EXPECT_EQ(Rows("spisok.dbf").size(), 5u);
  EXPECT_EQ(Rows("Spisok.Dbf").size(), 5u);
}

TEST_F(ReadTest, AsIntegerGivesWholeValuesZeroForNullAndRefusesFractions) {
  CopyFixture("std_1251.dbf");
  Query q(db_);
  q.DatabaseName = Dir();
  q.SQL.Add("select * from 'std_1251.dbf'");
  q.Open();
  // LCHET holds 1 in the first row, a whole value, so AsInteger accepts it.
  EXPECT_EQ(q.FieldByName("LCHET").AsInteger(), 1);
  try {
    // SUMMA is 1520,5 here; AsInteger must throw instead of rounding or cutting, and the message
    // carries column, stored text and file.
    q.FieldByName("SUMMA").AsInteger();
    ADD_FAILURE() << "1520,5 taken as an integer";
  } catch (const DbError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("SUMMA"), std::string::npos) << m;
    EXPECT_NE(m.find("1520.50"), std::string::npos) << m;
    EXPECT_NE(m.find("std_1251.dbf"), std::string::npos) << m;
  }
  // Four steps from the first row reach the fifth, whose LCHET is empty: AsInteger gives 0 while
  // IsNull tells it apart from a stored zero.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(q.FindNext());
  EXPECT_EQ(q.FieldByName("LCHET").AsInteger(), 0);
  EXPECT_TRUE(q.FieldByName("LCHET").IsNull());
  EXPECT_FALSE(q.FieldByName("FAMILY").IsNull());
}

// An amount that did not fit its width is stored as asterisks: reading it
// in any way is an error naming table, record, column and stored text,
// never NULL and never the digits behind the asterisks.
TEST_F(ReadTest, AmountsHoldingAsterisksAreErrorsWhereverRead) {
  // The original bytes are kept so each pass of the loop below starts again from an unmodified
  // copy.
  const std::string good = ReadBytes(dbtest::Fixture("std_1251.dbf"));
  // std_1251's header is 32 + 7 * 32 + 1 = 257 bytes; a record is 1 flag + 6 + 20 + 20 + 20 + 10 +
  // 40 + 11 = 128; SUMMA starts at 1 + 6 + 20 + 20 + 20 + 10 + 40 = 117.
  const size_t header = 257, length = 128, summa = 117;  // SUMMA N(11,2), last field
  // Every case is 11 characters except "   **12.50" (10), which is padded by one leading blank to
  // fill the column's width.
  for (const std::string stored : {"***********", "   **12.50", "1520.50****", " 12.50 abc "}) {
    SCOPED_TRACE(stored);
    std::string bytes = good;
    // Offset header + 2 * length is the third record (Smith), which the message calls record 3 and
    // which two FindNext calls reach from the first row.
    bytes.replace(header + 2 * length + summa, 11, std::string(11 - stored.size(), ' ') + stored);
    WriteBytes(PathOf("SPISOK.DBF"), bytes);
    const std::string expected =
        "Table " + PathOf("SPISOK.DBF").string() + ", record 3, column SUMMA: '" +
        std::string(11 - stored.size(), ' ') + stored + "' is not a number";
    Query q(db_);
    q.DatabaseName = Dir();
    q.SQL.Add("select * from 'SPISOK.DBF'");
    q.Open();
    // Opening positions on the first row, so two steps land on the damaged third record.
    ASSERT_TRUE(q.FindNext() && q.FindNext());
    Field& amount = q.FieldByName("SUMMA");
    // Both AsString and AsInteger must raise the identical message, which quotes the stored text,
    // padding included.
    EXPECT_EQ(MessageOf([&] { amount.AsString(); }), expected);
    EXPECT_EQ(MessageOf([&] { amount.AsInteger(); }), expected);
    EXPECT_FALSE(amount.IsNull());
    // The fourth record is untouched, so reading it after the error must give its own value.
    ASSERT_TRUE(q.FindNext());
    EXPECT_EQ(amount.AsString(), "-3,5");  // the next record reads as before
  }
}

TEST_F(ReadTest, EmptyTableHasNoRows) {
  // Exec creates the table in the test directory through db_, with one column and no rows.
  Exec("create table 'e.dbf' (A CHAR(3))");
  Query q(db_);
  q.DatabaseName = Dir();
  q.SQL.Add("select * from e.dbf");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 0);
  EXPECT_FALSE(q.FindFirst());
  EXPECT_FALSE(q.FindNext());
  // With no current row, a field still reads as the empty string instead of raising.
  EXPECT_EQ(q.Fields(0).AsString(), "");
}

TEST_F(ReadTest, UnknownFieldsAndStatementsThatAreNoSelectAreRefused) {
  CopyFixture("deleted.dbf");
  Query q(db_);
  q.DatabaseName = Dir();
  q.SQL.Add("select * from deleted.dbf");
  q.Open();
  // B3 is not a column of deleted.dbf, which has only OT_KOD and SUMMA, so index 2 is one past the
  // end and -1 is before the start.
  EXPECT_THROW(q.FieldByName("B3"), DbError);
  EXPECT_THROW(q.Fields(2), DbError);
  EXPECT_THROW(q.Fields(-1), DbError);
  q.SQL.Clear();
  // Open accepts only SELECT, and ExecSQL below refuses a SELECT, so each statement must go
  // through its own entry point.
  q.SQL.Add("update 'deleted.dbf' set SUMMA=1");
  EXPECT_THROW(q.Open(), DbError);
  q.SQL.Clear();
  q.SQL.Add("select * from deleted.dbf");
  EXPECT_THROW(q.ExecSQL(), DbError);
}

// The statement opens the file by the host's bytes (UTF-8 here); the
// message shows the name as 1251 letters.
TEST_F(ReadTest, CyrillicTableNamesShowAsTheirLettersInErrors) {
#ifdef _WIN32
  GTEST_SKIP() << "the host's UTF-8 names of this test are POSIX's; Windows names are 1251 at "
                  "the boundary and shown as they are";
#endif
  // A file that is not a table is stored under a Cyrillic name, so the first case fails while
  // reading the header rather than while finding the file.
  CopyFixture("not_a_table.dbf", "Список.dbf");
  const std::string dir = Dir();
  const struct {
    const char* statement;
    std::string message;
  } cases[] = {
      {"select * from 'Список.dbf'", "File " + dir + To1251("/Список.dbf is not a dBASE table: ")},
      {"select * from 'Пенсии.dbf'", "Table " + dir + To1251("/Пенсии.dbf does not exist")},
      {"update 'Пенсии.dbf' set LCHET=1", "Table " + dir + To1251("/Пенсии.dbf does not exist")},
  };
  for (const auto& c : cases) {
    const std::string message = MessageOf([&] {
      Query q(db_);
      q.DatabaseName = dir;
      q.SQL.Add(c.statement);  // host bytes of the name, as the check list holds them
      // SELECTs go through Open and the rest through ExecSQL, matching the split the previous test
      // enforces.
      if (std::string(c.statement).rfind("select", 0) == 0)
        q.Open();
      else
        q.ExecSQL();
    });
    // rfind at 0 checks that the message starts with the expected text; the first case's message
    // goes on with the reason after the colon.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << dbtest::ToUtf8(message);
  }
}

}  // namespace
