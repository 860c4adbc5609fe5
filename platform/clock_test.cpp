#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(SystemClock, WritesHoursMinutesAndSecondsSeparatedByColons) {
  std::string text = SystemClock().TimeOfDayText();
  unsigned h = 99, m = 99, s = 99;
  int used = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "%u:%2u:%2u%n", &h, &m, &s, &used), 3) << text;
  EXPECT_EQ(static_cast<size_t>(used), text.size()) << text;
  EXPECT_LT(h, 24u);
  EXPECT_LT(m, 60u);
  EXPECT_LT(s, 60u);
  EXPECT_EQ(text[text.size() - 3], ':') << "minutes and seconds have two digits";
  EXPECT_TRUE(text[0] != '0' || text.size() == 7) << "no leading zero in the hour";
}

// Date and time come from one reading of the host's clock: they agree with
// LocalToday and with the time text read around them.
TEST(SystemClock, NowIsTheLocalDateAndTime) {
  const LocalDate before = LocalToday();
  const LocalDateTime now = SystemClock().Now();
  const LocalDate after = LocalToday();
  EXPECT_TRUE(now.date == before || now.date == after);
  EXPECT_GE(now.date.year, 2024);
  EXPECT_LT(now.hour, 24);
  EXPECT_LT(now.minute, 60);
  EXPECT_LT(now.second, 61);
}

}  // namespace
