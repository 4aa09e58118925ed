#include "core/calendar.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Each era's last and first day, the first years written 元年, and the dates that have no era.
TEST(Calendar, EraDatesAtEveryBoundary) {
  struct Case {
    Date date;
    const char* text;
  };
  const Case cases[] = {
      {{1872, 12, 31}, ""},  // the old calendar's days: no Gregorian date names them
      {{1873, 1, 1}, "明治6年1月1日"},
      {{1900, 1, 1}, "明治33年1月1日"},
      {{1912, 7, 29}, "明治45年7月29日"},
      {{1912, 7, 30}, "大正元年7月30日"},
      {{1926, 12, 24}, "大正15年12月24日"},
      {{1926, 12, 25}, "昭和元年12月25日"},
      {{1945, 8, 15}, "昭和20年8月15日"},
      {{1989, 1, 7}, "昭和64年1月7日"},
      {{1989, 1, 8}, "平成元年1月8日"},
      {{2019, 4, 30}, "平成31年4月30日"},
      {{2019, 5, 1}, "令和元年5月1日"},
      {{2026, 11, 20}, "令和8年11月20日"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(era_date_text(c.date), c.text)
        << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
  EXPECT_EQ(era_year_text(Date{1926, 12, 31}), "昭和元年");
  EXPECT_FALSE(era_year(Date{1868, 1, 1}));
}

TEST(Calendar, DayNumbersCountTheDaysBetween) {
  EXPECT_EQ(day_number(Date{1970, 1, 1}), 0);
  EXPECT_EQ(day_number(Date{1969, 12, 31}), -1);
  EXPECT_EQ(day_number(Date{2000, 3, 1}) - day_number(Date{2000, 2, 28}), 2);  // 2000 leaps
  EXPECT_EQ(day_number(Date{1900, 3, 1}) - day_number(Date{1900, 2, 28}), 1);  // 1900 does not
  EXPECT_EQ(day_number(Date{2027, 1, 1}) - day_number(Date{2026, 1, 1}), 365);
  EXPECT_EQ(day_number(Date{2026, 12, 14}), 20'801);
}

}  // namespace
}  // namespace kelvara
