#include "precision/report_settings.h"

#include "core/numeric.h"

namespace kelvara {
namespace {

constexpr int kEmptyItems = 13;  // rows offered for names typed in later

// The texts that stand in the boxes until the user fills them in.
constexpr const char* kYearPrompt = "年度を選択してください";
constexpr const char* kCityPrompt = "市町名を選択してください";
constexpr const char* kDistrictPrompt = "地区を入力してください。";
constexpr const char* kDatePrompt = "作成日を選択入力してください";
constexpr const char* kWriterPrompt = "記入者を選択入力してください";
constexpr const char* kCheckerPrompt = "点検者を選択入力してください";

}  // namespace

std::string era_year_text(int year) { return era_year_text(Date{year, 12, 31}); }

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

  load.texts.year = kYearPrompt;
  load.texts.city = kCityPrompt;
  load.texts.district = kDistrictPrompt;
  load.texts.outer = plain_number_text(total_area);
  load.texts.date = kDatePrompt;
  load.texts.writer = kWriterPrompt;
  load.texts.checker = kCheckerPrompt;
  load.texts.merge_roads = false;
  load.texts.merge_rivers = false;
  return load;
}

std::optional<std::string> outer_area_number(const std::string& text) {
  std::string number = to_narrow(text);
  const auto first = number.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  number = number.substr(first, number.find_last_not_of(' ') - first + 1);
  std::size_t i = number[0] == '+' || number[0] == '-' ? 1 : 0;
  bool digit = false;
  bool period = false;
  for (; i < number.size(); ++i) {
    if (number[i] >= '0' && number[i] <= '9') {
      digit = true;
    } else if (number[i] == '.' && !period) {
      period = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  return number;
}

std::optional<SettingsProblem> check_precision_settings(const PrecisionSettings& settings) {
  struct Box {
    const std::string& text;
    const char* prompt;
    SettingsEntry entry;
    const char* extra;  // the writer and the checker may be left empty (an office of one)
  };
  const Box boxes[] = {
      {settings.year, kYearPrompt, SettingsEntry::kYear, ""},
      {settings.city, kCityPrompt, SettingsEntry::kCity, ""},
      {settings.district, kDistrictPrompt, SettingsEntry::kDistrict, ""},
      {settings.date, kDatePrompt, SettingsEntry::kDate, ""},
      {settings.writer, kWriterPrompt, SettingsEntry::kWriter, "（空欄でもかまいません）"},
      {settings.checker, kCheckerPrompt, SettingsEntry::kChecker, "（空欄でもかまいません）"},
  };
  for (const Box& box : boxes) {
    if (box.text == box.prompt)
      return SettingsProblem{box.entry, std::string(box.prompt) + box.extra};
  }
  if (!outer_area_number(settings.outer)) {
    return SettingsProblem{SettingsEntry::kOuter, "外周面積は数字で入力してください（例 1234.56）"};
  }
  return std::nullopt;
}

}  // namespace kelvara
