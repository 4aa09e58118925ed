/*
 * Checks load_report_settings, which builds the choice lists and prompt texts of a report's
 * settings from today's date and an outer-area figure. The year list names today's year and the
 * three before it in Japanese eras. The date list leaves month and day blank for the earlier years
 * and writes today's date in full for the last.
 */
#include "precision/report_settings.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A year in which the era changed takes the new era in the year list, but the date list names the
// era in force on the day: 2019-04-30 gives 令和元年 in one and 平成31年 4月 30日 in the other.
TEST(ReportSettings, ItemsForTheDateOfLoading) {
  struct Case {
    Date today;
    std::vector<std::string> years;
    std::vector<std::string> dates;
  };
  // Placeholder for the month and day, appended to each year but the current one.
  const std::string blank = "  月  日";
  const Case cases[] = {
      // Before 平成 the era is 昭和 (not 平成 0 and below), to the day.
      {{1989, 1, 7},
       {"昭和61年", "昭和62年", "昭和63年", "平成元年"},
       {"昭和61年" + blank, "昭和62年" + blank, "昭和63年" + blank, "昭和64年 1月 7日"}},
      {{2018, 7, 9},
       {"平成27年", "平成28年", "平成29年", "平成30年"},
       {"平成27年" + blank, "平成28年" + blank, "平成29年" + blank, "平成30年 7月 9日"}},
      {{2018, 12, 25},
       {"平成27年", "平成28年", "平成29年", "平成30年"},
       {"平成27年" + blank, "平成28年" + blank, "平成29年" + blank, "平成30年 12月 25日"}},
      {{2019, 4, 30},
       {"平成28年", "平成29年", "平成30年", "令和元年"},
       {"平成28年" + blank, "平成29年" + blank, "平成30年" + blank, "平成31年 4月 30日"}},
      {{2019, 5, 1},
       {"平成28年", "平成29年", "平成30年", "令和元年"},
       {"平成28年" + blank, "平成29年" + blank, "平成30年" + blank, "令和元年 5月 1日"}},
      {{2020, 1, 2},
       {"平成29年", "平成30年", "令和元年", "令和2年"},
       {"平成29年" + blank, "平成30年" + blank, "令和元年" + blank, "令和2年 1月 2日"}},
      {{2026, 12, 13},
       {"令和5年", "令和6年", "令和7年", "令和8年"},
       {"令和5年" + blank, "令和6年" + blank, "令和7年" + blank, "令和8年 12月 13日"}},
  };
  for (const Case& c : cases) {
    // The outer-area argument is 0 here; only the two lists are checked.
    const ReportSettingsLoad load = load_report_settings(c.today, 0);
    EXPECT_EQ(load.year_items, c.years) << c.today.year << "-" << c.today.month;
    EXPECT_EQ(load.date_items, c.dates) << c.today.year << "-" << c.today.month;
  }
  EXPECT_EQ(era_year_text(1989), "平成元年");
}

TEST(ReportSettings, PromptTextsAndTheOuterArea) {
  const ReportSettingsLoad load = load_report_settings({2026, 12, 13}, 1234.5678);
  EXPECT_EQ(load.city_items, (std::vector<std::string>{"市", "町", "郡町", "市", "町", ""}));
  EXPECT_EQ(load.writer_items, std::vector<std::string>(13, ""));
  EXPECT_EQ(load.checker_items, std::vector<std::string>(13, ""));
  EXPECT_EQ(load.texts.year, "年度を選択してください");
  EXPECT_EQ(load.texts.city, "市町名を選択してください");
  EXPECT_EQ(load.texts.district, "地区を入力してください。");
  EXPECT_EQ(load.texts.outer, "1234.5678");
  EXPECT_EQ(load.texts.date, "作成日を選択入力してください");
  EXPECT_EQ(load.texts.writer, "記入者を選択入力してください");
  EXPECT_EQ(load.texts.checker, "点検者を選択入力してください");
  EXPECT_FALSE(load.texts.merge_roads);
  EXPECT_FALSE(load.texts.merge_rivers);
}

}  // namespace
}  // namespace kelvara
