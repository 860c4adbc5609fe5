/*
 * Checks the POSIX rules: directories compare by exact bytes once trailing separators are dropped,
 * and names are shown as 1251 text after a UTF-8, 866 or 1251 reading.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/host_names.h"

namespace {

// Both "/" and "\" are dropped as trailing separators here, yet a root keeps its own, so "/" and
// "" differ.
TEST(HostNamesPosixTest, DirectoriesAreTheSameByExactBytesBarTrailingSeparators) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"/x/pay", "/x/pay", true},
      {"/x/pay", "/x/pay/", true},
      {"/x/pay//", "/x/pay\\", true},
      {"/", "/", true},
      {"/x/pay", "/x/Pay", false},
      {"/Tmp/Pen", "/tmp/pen/", false},
      {"/tmp/pen", "/tmp/pe", false},
      {"/tmp/\xc0", "/tmp/\xe0", false},
      {"/", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameDirectory(c.a, c.b), c.same) << "'" << c.a << "' and '" << c.b << "'";
}

// In the last case 0xB0 and 0xB1 are not UTF-8 and lie in neither letter range, so the 866 reading
// is the fallback; a 1251 "П" (0xCF) lies outside 866's ranges, so that name stays as it is.
TEST(HostNamesPosixTest, NamesAreShownAs1251Text) {
  const struct {
    const char* what;
    std::string host;
    std::string shown;
  } cases[] = {
      {"ASCII as it is", "/data/SPISOK.DBF", "/data/SPISOK.DBF"},
      {"UTF-8 name", "/x/Пенсии.dbf", Cp1251("/x/Пенсии.dbf")},
      {"UTF-8 letter 1251 lacks", "/x/日.dbf", "/x/?.dbf"},
      {"866 name from a DOS archive", Utf8ToCp866("ПОСОБИЕ.DBF"), Cp1251("ПОСОБИЕ.DBF")},
      {"866 lower-case and ё", Utf8ToCp866("лёд.dbf"), Cp1251("лёд.dbf")},
      {"1251 name only 1251 reads as letters", Cp1251("Пенсии.dbf"), Cp1251("Пенсии.dbf")},
      {"other bytes taken as 866", "\xB0\xB1.dbf", Cp866ToCp1251("\xB0\xB1.dbf")},
  };
  for (const auto& c : cases) EXPECT_EQ(HostNameForDisplay(c.host), c.shown) << c.what;
}

}  // namespace
