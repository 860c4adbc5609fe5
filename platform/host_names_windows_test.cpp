/*
 * Checks the Windows rules: directory names match under 1251 case folding with either separator
 * kind, and display names pass through unchanged.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/host_names.h"

namespace {

// Е and Ё fold to different letters (е and ё), so "Ель" and "Ёль" stay distinct.
TEST(HostNamesWindowsTest, DirectoriesAreTheSameWithoutRegardToCase) {
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"c:\\tmp\\pen", "C:\\TMP\\PEN", true},
      {"c:\\tmp\\pen", "c:\\tmp\\pen\\", true},
      {"c:\\tmp\\pen\\\\", "c:/tmp/pen", true},
      {"C:\\", "c:\\", true},
      {Cp1251("c:\\Пенсии"), Cp1251("C:\\пенсии\\"), true},
      {Cp1251("c:\\Ёлка"), Cp1251("c:\\ёлка"), true},
      {"c:\\tmp\\pen", "c:\\tmp\\pe", false},
      {Cp1251("c:\\Ель"), Cp1251("c:\\Ёль"), false},
      {"c:\\", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameDirectory(c.a, c.b), c.same) << "'" << c.a << "' and '" << c.b << "'";
}

// A "?" is kept as well: refusing such a name is RefuseUnusableName's task, not this one's.
TEST(HostNamesWindowsTest, NamesAre1251AtTheBoundaryAlready) {
  for (const std::string& name :
       {std::string("c:\\data\\SPISOK.DBF"), Cp1251("Пенсии.dbf"), std::string("what?.dbf")})
    EXPECT_EQ(HostNameForDisplay(name), name);
}

}  // namespace
