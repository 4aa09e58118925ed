#include "precision/report_settings.h"

#include "core/numeric.h"

namespace kelvara {
namespace {

constexpr int kReiwaFirstYear = 2019;
constexpr int kHeiseiFirstYear = 1989;
constexpr int kEmptyItems = 13;  // rows offered for names typed in later

std::string era_text(const char* era, int era_year) {
  return std::string(era) + (era_year == 1 ? std::string("元") : plain_number_text(era_year)) +
         "年";
}

bool before_reiwa(const Date& date) {
  return date.year < kReiwaFirstYear || (date.year == kReiwaFirstYear && date.month < 5);
}

}  // namespace

std::string era_year_text(int year) {
  if (year >= kReiwaFirstYear) return era_text("令和", year - kReiwaFirstYear + 1);
  return era_text("平成", year - kHeiseiFirstYear + 1);
}

std::string era_year_text(const Date& date) {
  if (before_reiwa(date)) return era_text("平成", date.year - kHeiseiFirstYear + 1);
  return era_text("令和", date.year - kReiwaFirstYear + 1);
}

ReportSettingsLoad load_report_settings(const Date& today, double total_area) {
  ReportSettingsLoad load;
  load.city_items = {"市", "町", "郡町", "市", "町", ""};
  // The three years before this one and this one; the year to fill in is usually the last.
  for (int back = 3; back >= 0; --back) load.year_items.push_back(era_year_text(today.year - back));
  // Three dates to complete by hand, then today.
  for (int back = 3; back >= 1; --back) {
    load.date_items.push_back(era_year_text(today.year - back) + "  月" + "  日");
  }
  load.date_items.push_back(era_year_text(today) + number_text(today.month) + "月" +
                            number_text(today.day) + "日");
  load.writer_items.assign(kEmptyItems, "");
  load.checker_items.assign(kEmptyItems, "");

  load.texts.year = "年度を選択してください";
  load.texts.city = "市町名を選択してください";
  load.texts.district = "地区を入力してください。";
  load.texts.outer = plain_number_text(total_area);
  load.texts.date = "作成日を選択入力してください";
  load.texts.writer = "記入者を選択入力してください";
  load.texts.checker = "点検者を選択入力してください";
  load.texts.merge_roads = false;
  load.texts.merge_rivers = false;
  return load;
}

}  // namespace kelvara
