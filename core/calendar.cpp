#include "core/calendar.h"

#include <array>
#include <chrono>
#include <ctime>

namespace kelvara {
namespace {

struct EraStart {
  std::string_view era;
  Date first;      // its first day in the Gregorian calendar
  int first_year;  // the Gregorian year of its first year (元年)
};

// Latest first. 明治 counts its years from 1868, though its dates are Gregorian only from 1873.
constexpr std::array<EraStart, 5> kEras = {{
    {"令和", {2019, 5, 1}, 2019},
    {"平成", {1989, 1, 8}, 1989},
    {"昭和", {1926, 12, 25}, 1926},
    {"大正", {1912, 7, 30}, 1912},
    {"明治", {1873, 1, 1}, 1868},
}};

constexpr bool before(const Date& a, const Date& b) {
  return a.year != b.year     ? a.year < b.year
         : a.month != b.month ? a.month < b.month
                              : a.day < b.day;
}

}  // namespace

std::optional<EraYear> era_year(const Date& date) {
  for (const EraStart& e : kEras) {
    if (!before(date, e.first)) return EraYear{e.era, date.year - e.first_year + 1};
  }
  return std::nullopt;
}

std::string era_year_text(const Date& date) {
  const std::optional<EraYear> e = era_year(date);
  if (!e) return {};
  return std::string(e->era) + (e->year == 1 ? std::string("元") : std::to_string(e->year)) + "年";
}

std::string era_date_text(const Date& date) {
  const std::string year = era_year_text(date);
  if (year.empty()) return {};
  return year + std::to_string(date.month) + "月" + std::to_string(date.day) + "日";
}

Date local_today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#ifdef _WIN32
  if (::localtime_s(&local, &now) != 0) return Date{};
#else
  if (::localtime_r(&now, &local) == nullptr) return Date{};
#endif
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::int64_t day_number(const Date& date) {
  // Days from civil (the proleptic Gregorian calendar), with years starting in March.
  const std::int64_t y = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t m = date.month;
  const std::int64_t day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

}  // namespace kelvara
