/*
 * Tests the check list's captions and the middle elision with a row measured in characters, so
 * each expected text can be counted by hand.
 */
#include "form/check_list_caption.h"

#include <gtest/gtest.h>

namespace {

// Every character one unit wide: a row `width` characters wide.
std::function<bool(const std::string&)> Width(size_t width) {
  // The ellipsis is a single byte and counts as one unit, so a row 8 wide holds seven kept
  // characters plus the ellipsis.
  return [width](const std::string& text) { return text.size() <= width; };
}

TEST(CheckListCaption, ShowsTheWholeNameOnOneLine) {
  EXPECT_EQ(CheckListCaption("PENS1.DBF"), "PENS1.DBF");
  EXPECT_EQ(CheckListCaption("pay\nlist\t1\r.dbf\x7F"), "pay?list?1?.dbf?");
  EXPECT_NE(CheckListCaption("pay\nlist1.dbf"), CheckListCaption("pay\nlist2.dbf"));
}

TEST(ElideMiddle, KeepsTheStartAndTheEndAroundAnEllipsis) {
  struct Case {
    const char* shown;
    size_t width;
    const char* expected;
  };
  // Width 2 keeps one character: the start gets it (half of 1, rounded up) and the end gets none,
  // giving "P…". Widths 1 and 0 keep nothing.
  const Case cases[] = {
      {"PENS1.DBF", 9, "PENS1.DBF"},  // fits: unchanged
      {"PENS1.DBF", 20, "PENS1.DBF"},
      {"PENS1.DBF", 8,
       "PENS\x85"
       "DBF"},  // seven kept: the start one longer
      {"PENS1.DBF", 7,
       "PEN\x85"
       "DBF"},
      {"PENS1.DBF", 2, "P\x85"},
      {"PENS1.DBF", 1, "\x85"},
      {"PENS1.DBF", 0, "\x85"},  // nothing narrower to show
      {"", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ElideMiddle(c.shown, Width(c.width)), c.expected) << c.shown << " in " << c.width;
}

TEST(ElideMiddle, NamesThatDifferOnlyFarAlongStayApart) {
  // 240 letters plus "1.dbf" make 245 characters. Width 30 keeps 29 of them, 15 from the start and
  // 14 from the end, so the differing digit survives.
  const std::string start(240, 'A');
  const std::string first = ElideMiddle(start + "1.dbf", Width(30));
  const std::string second = ElideMiddle(start + "2.dbf", Width(30));
  EXPECT_EQ(first.size(), 30u);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.substr(first.size() - 5), "1.dbf");
}

}  // namespace
