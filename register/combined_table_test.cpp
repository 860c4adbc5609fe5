#include "register/combined_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include "dbase/query.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/temp_dir.h"
#include "platform/test_host.h"
#include "register/test_tables.h"

namespace {

namespace fs = std::filesystem;

// A field with a fixed value, as a list's row would give it.
class FixedField : public Field {
 public:
  FixedField(std::string name, TFieldType type, std::string text, int32_t integer = 0)
      : name_(std::move(name)), type_(type), text_(std::move(text)), integer_(integer) {}
  const std::string& FieldName() const override { return name_; }
  TFieldType DataType() const override { return type_; }
  bool IsNull() const override { return text_.empty(); }
  std::string AsString() const override { return text_; }
  int32_t AsInteger() const override { return integer_; }

 private:
  std::string name_;
  TFieldType type_;
  std::string text_;
  int32_t integer_;
};

std::string Statement(std::vector<FixedField> row) {
  std::vector<Field*> fields;
  std::vector<TFieldType> types;
  for (auto& f : row) {
    fields.push_back(&f);
    types.push_back(f.DataType());
  }
  std::string s = InsertHead(kCombinedTable, fields);
  AppendRowValues(s, fields, types);
  return Cp1251ToUtf8(s);
}

TEST(InsertStatement, StandardRowAsTheSystemWritesIt) {
  EXPECT_EQ(Statement({{"LCHET", ftFloat, "181000"},
                       {"FAMILY", ftString, Cp1251("ФАМИЛИЯ")},
                       {"NAME", ftString, Cp1251("ИМЯ")},
                       {"FATHER", ftString, Cp1251("ОТЧЕСТВО")},
                       {"OT_KOD", ftString, "7493/0086"},
                       {"NCHETA", ftString, "12345678901234567890"},
                       {"SUMMA", ftFloat, "1520,5"}}),
            "insert into 'mrg7493.dbf' (LCHET,FAMILY,NAME,FATHER,OT_KOD,NCHETA,SUMMA) values "
            "(181000,'ФАМИЛИЯ','ИМЯ','ОТЧЕСТВО','7493/0086','12345678901234567890','1520.5')");
}

TEST(InsertStatement, ValuesByTypeAndPlace) {
  struct Case {
    const char* what;
    std::vector<FixedField> row;
    const char* values;
  };
  const Case cases[] = {
      {"benefit LCHET is quoted text",
       {{"LCHET", ftString, "181000"}, {"B3", ftString, "01"}},
       "('181000','01')"},
      {"empty values",
       {{"A", ftString, ""}, {"S", ftFloat, ""}, {"I", ftInteger, "", 0}},
       "('','',0)"},
      {"empty float first is quoted empty", {{"S", ftFloat, ""}, {"A", ftString, "x"}}, "('','x')"},
      {"apostrophes doubled", {{"F", ftString, "O'NEIL'"}}, "('O''NEIL''')"},
      {"integers bare, negative too",
       {{"I", ftInteger, "-5", -5}, {"J", ftInteger, "7", 7}},
       "(-5,7)"},
      {"general format kept", {{"S", ftFloat, "1500"}, {"T", ftFloat, "0,5"}}, "(1500,'0.5')"},
  };
  for (const auto& c : cases) {
    const std::string s = Statement(c.row);
    EXPECT_EQ(s.substr(s.find(" values ") + 8), c.values) << c.what;
  }
}

// Every byte of a long value is looked at: a control byte or an apostrophe
// at any place, past the first eight bytes too, is found; bytes of 0x80 and
// above whose low bits are those of a control byte or an apostrophe
// (Cyrillic letters) and the punctuation just above the blank are not.
TEST(InsertStatement, EveryByteOfALongValueIsLookedAt) {
  const std::string filler = "ABCDEFGHIJKLMNOPQRST";
  for (size_t at = 0; at < filler.size(); ++at) {
    SCOPED_TRACE(at);
    for (const char control : {'\0', '\x01', '\n', '\x1F'}) {
      std::string text = filler;
      text[at] = control;
      FixedField first("A", ftString, "ok");
      FixedField second("B", ftString, text);
      std::vector<Field*> fields = {&first, &second};
      std::string statement;
      EXPECT_EQ(AppendRowValues(statement, fields, {ftString, ftString}), 1) << int{control};
    }
    std::string quoted = filler;
    quoted[at] = '\'';
    std::string doubled = filler;
    doubled.replace(at, 1, "''");
    EXPECT_EQ(Statement({{"F", ftString, quoted}})
                  .substr(sizeof "insert into 'mrg7493.dbf' (F) values " - 1),
              "('" + doubled + "')");
    for (const char kept : {'\x80', '\x81', '\x9F', '\xA7', ' ', '!', '&', '(', '\xFF'}) {
      std::string text = filler;
      text[at] = kept;
      FixedField field("F", ftString, text);
      std::vector<Field*> fields = {&field};
      std::string statement;
      EXPECT_EQ(AppendRowValues(statement, fields, {ftString}), -1) << int{kept};
      EXPECT_EQ(statement, "'" + text + "')");
    }
  }
}

class RecordingView : public ImportView {
 public:
  std::vector<std::string> captions;
  int min = -1, max = -1, position = -1, maxPosition = 0;
  void SetButton2Caption(const std::string& c) override { captions.push_back(Cp1251ToUtf8(c)); }
  void SetProgressMin(int v) override { min = v; }
  void SetProgressMax(int v) override { max = v; }
  void SetProgressPosition(int v) override {
    position = v;
    maxPosition = std::max(maxPosition, v);
    if (onPosition) onPosition(v);
  }
  std::function<void(int position)> onPosition;  // what happens meanwhile
  int ProgressPosition() const override { return position; }
  void Repaint() override {}
};

class CombinedTableTest : public ::testing::Test {
 protected:
  void Exec(const std::string& statement) { RunStatement(query_, dir(), statement); }
  std::string dir() const { return dir_.Path().string(); }
  std::vector<std::string> Rows(const std::string& table) { return TableRows(db_, dir(), table); }
  void Import(const std::string& list) {
    ImportTable(kCombinedTable, list, dir(), query1_, query2_, view_);
  }
  TempDir dir_;
  Database db_{HostFileSystem()};
  Query query_{db_}, query1_{db_}, query2_{db_};
  RecordingView view_;
};

TEST_F(CombinedTableTest, CopiesListsWithTheirOwnColumnOrderAndSubset) {
  Exec(CreateCombinedStatement(false));
  // A list with its columns in another order, wider texts, a blank amount.
  Exec(
      "create table 'A.DBF' (SUMMA NUMERIC(11,2),NCHETA CHAR(40),LCHET NUMERIC(6,0),"
      "FAMILY CHAR(20),OT_KOD CHAR(10))");
  Exec(
      Cp1251("insert into 'A.DBF' (SUMMA,NCHETA,LCHET,FAMILY,OT_KOD) values "
             "(1520.50,'1234567890123456789012345678901234','5','O''НИЛ','7493/0086')"));
  Exec("insert into 'A.DBF' (SUMMA,NCHETA,LCHET,FAMILY,OT_KOD) values ('','1','5','','7493/0001')");
  Exec(LchetUpdateStatement("A.DBF", false));
  Import("A.DBF");
  // NCHETA cut to the combined table's 30; the blank amount, first in the
  // list, arrives as NULL.
  EXPECT_EQ(
      Rows(kCombinedTable),
      (std::vector<std::string>{"181000|O'НИЛ|||7493/0086|123456789012345678901234567890|1520,5|",
                                "181000||||7493/0001|1||"}));
  EXPECT_EQ(view_.captions, (std::vector<std::string>{"Обрабатываем: A.DBF", "Обработать"}));
  EXPECT_EQ(view_.max, 2);
  EXPECT_EQ(view_.maxPosition, 2);
  EXPECT_EQ(view_.position, 0);
}

TEST_F(CombinedTableTest, AnEmptyListInsertsNothing) {
  Exec(CreateCombinedStatement(true));
  Exec("create table 'E.DBF' (LCHET CHAR(6),B3 CHAR(2))");
  Import("E.DBF");
  EXPECT_TRUE(Rows(kCombinedTable).empty());
  EXPECT_EQ(view_.max, 0);
  EXPECT_EQ(view_.captions.back(), "Обработать");
}

TEST_F(CombinedTableTest, RefusesAListWithAColumnItCannotCopyBeforeAnyRow) {
  Exec(CreateCombinedStatement(false));
  // python3-dbf writes a date column: an independent writer's list.
  const std::string path = (dir_.Path() / "D.DBF").string();
  const std::string script =
      "import dbf\nt = dbf.Table(r'" + path +
      "', 'lchet N(6,0); paid D', dbf_type='db3', codepage='cp1251')\n"
      "t.open(dbf.READ_WRITE)\nt.append((1, dbf.Date(2026, 12, 1)))\nt.close()\n";
#ifdef _WIN32
  GTEST_SKIP() << "python3-dbf writes this list while the test runs; a Windows program cannot "
                  "run it and wait for it";
#endif
  const std::string cmd = "/usr/bin/python3 -c \"$KV_SCRIPT\"";
  SetEnvironment("KV_SCRIPT", script);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  try {
    Import("D.DBF");
    ADD_FAILURE() << "a date column was copied";
  } catch (const DbError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("D.DBF"), std::string::npos) << m;
    EXPECT_NE(m.find("PAID"), std::string::npos) << m;
    EXPECT_NE(m.find("date"), std::string::npos) << m;
  }
  EXPECT_TRUE(Rows(kCombinedTable).empty());
}

// A list of no rows holding LCHET N(6,0) and a column X of the given type.
std::string ListWithColumnOfType(char type, uint8_t width) {
  std::string b(32, '\0');
  b[0] = 0x03;
  b[8] = static_cast<char>(32 + 2 * 32 + 1);  // header length
  b[10] = static_cast<char>(1 + 6 + width);   // record length
  b[29] = static_cast<char>(0xC9);            // code page 1251
  for (const auto& [name, letter, length] :
       {std::tuple<const char*, char, uint8_t>{"LCHET", 'N', 6}, {"X", type, width}}) {
    std::string d(32, '\0');
    d.replace(0, std::string(name).size(), name);
    d[11] = letter;
    d[16] = static_cast<char>(length);
    b += d;
  }
  return b + "\r\x1A";
}

TEST_F(CombinedTableTest, AColumnOfAnotherTypeIsRefusedByItsOwnName) {
  Exec(CreateCombinedStatement(false));
  const struct {
    char letter;
    uint8_t width;
    const char* name;
  } cases[] = {
      {'D', 8, "date"},     {'L', 1, "logical"},  {'M', 10, "memo"},      {'Y', 8, "currency"},
      {'T', 8, "datetime"}, {'G', 10, "general"}, {'P', 10, "picture"},   {'B', 10, "binary"},
      {'W', 10, "blob"},    {'V', 10, "varchar"}, {'Q', 10, "varbinary"}, {'+', 4, "autoincrement"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir_.Path() / "T.DBF", ListWithColumnOfType(c.letter, c.width));
    EXPECT_EQ(MessageOf([&] { Import("T.DBF"); }),
              std::string("Payment list T.DBF: column X is of ") + c.name +
                  " type, which cannot be copied into mrg7493.dbf")
        << c.letter;
  }
}

// A text value holding a control byte would carry it into the combined
// table and on into the dump and register (a line break splits a payment
// in two). The list is refused at that value, naming list, record and
// column; zero bytes padding a value at its end are padding, as blanks are.
TEST_F(CombinedTableTest, ATextValueHoldingAControlByteRefusesTheList) {
  using std::string_literals::operator""s;
  Exec(CreateCombinedStatement(false));
  // PENS2.DBF (python3-dbf, code page 866): record 2's FAMILY "O'НИЛ", its
  // 'Н' at 257 + 128 + 7 + 2.
  const std::string good =
      ReadBytes(fs::path(std::getenv("KVOTER_SOURCE_DIR")) / "samples" / "PENS2.DBF");
  const size_t family = 257 + 128 + 7;
  const struct {
    const char* what;
    size_t at;
    std::string bytes;
    const char* shown;  // nullptr: copied
  } cases[] = {
      {"zero byte", family + 2, "\0"s, "O'\\x00ИЛ"},
      {"line feed", family + 2, "\n", "O'\\x0AИЛ"},
      {"carriage return and line feed", family + 2, "\r\n", "O'\\x0D\\x0AЛ"},
      {"tab", family + 2, "\t", "O'\\x09ИЛ"},
      {"unit separator", family + 2, "\x1F", "O'\\x1FИЛ"},
      {"zero byte as the first character", family, "\0"s, "\\x00'НИЛ"},
      {"zero bytes padding the end", family + 5, std::string(15, '\0'), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string list = good;
    list.replace(c.at, c.bytes.size(), c.bytes);
    WriteBytes(dir_.Path() / "PENS2.DBF", list);
    Exec(CreateCombinedStatement(false));
    if (c.shown == nullptr) {
      Import("PENS2.DBF");
      EXPECT_EQ(Rows(kCombinedTable)[1], "0|O'НИЛ|ЕЛЕНА||7493/0011|40817810000000000005|2750,75|");
      continue;
    }
    EXPECT_EQ(Cp1251ToUtf8(MessageOf([&] { Import("PENS2.DBF"); })),
              std::string("Payment list PENS2.DBF, record 2, column FAMILY: '") + c.shown +
                  "' holds a control byte");
    EXPECT_EQ(Rows(kCombinedTable).size(), 1u);  // the first record only
  }
}

// A list whose file name holds an apostrophe is named with it doubled.
TEST_F(CombinedTableTest, AListNamedWithAnApostropheIsUpdatedAndCopied) {
  fs::copy_file(fs::path(std::getenv("KVOTER_SOURCE_DIR")) / "samples" / "PENS2.DBF",
                dir_.Path() / "o'neil.dbf");
  Exec(CreateCombinedStatement(false));
  Exec(LchetUpdateStatement("o'neil.dbf", false));
  Import("o'neil.dbf");
  EXPECT_EQ(Rows(kCombinedTable),
            (std::vector<std::string>{
                "181000|КУЗНЕЦОВА|АННА|ПАВЛОВНА|7493/0200|40817810000000000004|1234|",
                "181000|O'НИЛ|ЕЛЕНА||7493/0011|40817810000000000005|2750,75|"}));
  EXPECT_EQ(view_.captions.front(), "Обрабатываем: o'neil.dbf");
}

// Another program cuts or replaces the combined table while the import
// walks a list into it: the import, or at the latest the next reading of the
// table, ends with an error naming the table; never a crash, never rows
// read from a file that lacks those written.
// On Linux a real second process (truncate, mv) makes the change between two
// rows; Windows lets no one cut or replace a file the engine holds, so
// there the change is refused and the import completes.
TEST_F(CombinedTableTest, ACombinedTableCutOrReplacedDuringTheImportIsAnErrorNamingIt) {
  constexpr int kRows = 3000;
  const struct {
    const char* name;
    std::vector<std::string> linux;  // the other program
    const char* error;
  } cases[] = {
      {"cut to its header", {"/usr/bin/truncate", "-s", "257", "mrg7493.dbf"}, "cut short"},
      {"emptied", {"/usr/bin/truncate", "-s", "0", "mrg7493.dbf"}, "cut short"},
      {"replaced", {"/bin/mv", "OTHER.DBF", "mrg7493.dbf"}, "replaced"},
  };
  Exec("create table 'L.DBF' (LCHET NUMERIC(6,0),FAMILY CHAR(20),SUMMA NUMERIC(11,2))");
  for (int i = 0; i < kRows; ++i)
    Exec("insert into 'L.DBF' (LCHET,FAMILY,SUMMA) values (181000,'F" + std::to_string(i) +
         "','1.5')");
  db_.CloseTables();
  for (const auto& c : cases) {
    Exec(CreateCombinedStatement(false));
    Exec("create table 'OTHER.DBF' (LCHET NUMERIC(6,0),FAMILY CHAR(20))");
    bool changed = false;
    view_.onPosition = [&](int position) {
      if (position != 1000) return;
#ifdef _WIN32
      std::error_code refused;
      if (c.linux[0] == "/bin/mv") {
        fs::rename(dir_.Path() / "OTHER.DBF", dir_.Path() / kCombinedTable, refused);
      } else {
        fs::resize_file(dir_.Path() / kCombinedTable, std::stoull(c.linux[2]), refused);
      }
      changed = !refused;
#else
      ChildProcess other(c.linux, dir());
      changed = other.Wait() == 0;
#endif
    };
    // The import notices at its next look at the file, or at the latest
    // the next reading of the table (the dump's) does.
    std::string message = MessageOf([&] { Import("L.DBF"); });
    view_.onPosition = nullptr;
    query1_.Close();
    if (message.empty()) message = MessageOf([&] { Rows(kCombinedTable); });
    db_.CloseTables();
#ifndef _WIN32
    EXPECT_TRUE(changed) << c.name;
#endif
    if (!changed) {
      EXPECT_EQ(message, "") << c.name;
      EXPECT_EQ(Rows(kCombinedTable).size(), static_cast<size_t>(kRows)) << c.name;
      continue;
    }
    EXPECT_NE(message.find("Table " + (dir_.Path() / kCombinedTable).string()), std::string::npos)
        << c.name << ": " << message;
    EXPECT_NE(message.find(c.error), std::string::npos) << c.name << ": " << message;
  }
}

TEST_F(CombinedTableTest, RemapReplacesEveryOldCode) {
  Exec(CreateCombinedStatement(false));
  const char* before[] = {"7493/0086", "7493/0164", "7493/0281", "7493/0107", "7493/0200",
                          "7493/0168", "7493/0087", "7493/0089", "7493/0155", "7493/0009",
                          "7493/7493", "7493/0000", "7493/0165", "7493/0500"};
  for (const char* code : before)
    Exec(std::string("insert into 'mrg7493.dbf' (OT_KOD) values ('") + code + "')");
  RemapBranchCodes(kCombinedTable, dir(), query_);
  std::string after;
  for (const auto& row : Rows(kCombinedTable)) after += row.substr(row.find("||||") + 4, 9) + ",";
  EXPECT_EQ(after,
            "7493/0165,7493/0243,7493/0293,7493/0222,7493/0206,7493/0047,7493/0047,7493/0035,"
            "7493/0136,7493/0190,7493/0199,7493/0199,7493/0165,7493/0500,");
}

TEST(CombinedTableStatements, ExactTexts) {
  EXPECT_EQ(LchetUpdateStatement("SPISOK.DBF", true), "update 'SPISOK.DBF' set lchet='181000'");
  EXPECT_EQ(LchetUpdateStatement("SPISOK.DBF", false), "update 'SPISOK.DBF' set lchet=181000");
  EXPECT_EQ(LchetUpdateStatement("o'neil.dbf", false), "update 'o''neil.dbf' set lchet=181000");
  EXPECT_EQ(CreateCombinedStatement(true),
            "create table 'mrg7493.dbf' (LCHET CHAR(6),FAMILY CHAR(20),NAME CHAR(20),FATHER "
            "CHAR(20),OT_KOD CHAR(9),NCHETA CHAR(25),SUMMA NUMERIC(11,2),B3 CHAR(2))");
  EXPECT_EQ(CreateCombinedStatement(false),
            "create table 'mrg7493.dbf' (LCHET NUMERIC(6,0),FAMILY CHAR(20),NAME CHAR(20),FATHER "
            "CHAR(20),OT_KOD CHAR(9),NCHETA CHAR(30),SUMMA NUMERIC(11,2))");
}

}  // namespace
