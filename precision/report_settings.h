#pragma once
// What the report settings dialog (帳票配置) holds when it is first loaded: the items of its
// combo boxes, built from today's date, and the prompt texts that stand in its boxes until the
// user changes them. The desktop dialog and the batch front end start from these same values.
#include <optional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "platform/services.h"
#include "precision/precision_settings.h"

namespace kelvara {

// Japanese era year of a calendar year, the era it ends in (core/calendar.h); the first year
// of an era is 元 (2019 gives 令和元年, 2020 令和2年, 2018 平成30年, 1988 昭和63年).
std::string era_year_text(int year);

struct ReportSettingsLoad {
  std::vector<std::string> city_items;     // kinds of municipality to complete (市, 町, 郡町)
  std::vector<std::string> year_items;     // the last three fiscal years and this one
  std::vector<std::string> date_items;     // three dates to complete, then today
  std::vector<std::string> writer_items;   // empty items to fill in
  std::vector<std::string> checker_items;  // empty items to fill in
  PrecisionSettings texts;                 // the boxes' texts and the option groups' choices
};

// The dialog's loaded state for today's date and the loaded file's total area.
ReportSettingsLoad load_report_settings(const Date& today, double total_area);

// What keeps the entries from being printed, and in which entry: a box that still holds its
// prompt (the table would print the prompt as its value), or an outer area that is not a
// plain number (the table would print 0 and a difference as large as the whole area).
enum class SettingsEntry { kNone, kYear, kCity, kDistrict, kDate, kWriter, kChecker, kOuter };
struct SettingsProblem {
  SettingsEntry entry = SettingsEntry::kNone;
  std::string message;
};
std::optional<SettingsProblem> check_precision_settings(const PrecisionSettings& settings);

// The outer area as a plain number text ("1234.5" from " １２３４．５ "), or nothing when the
// text is not one number: digits with at most one period and an optional sign, blanks around.
std::optional<std::string> outer_area_number(const std::string& text);

}  // namespace kelvara
