#pragma once
// Dates as the filed papers write them: in the Japanese era (令和8年11月20日), and as day
// numbers to tell how far apart two dates are. Every paper that writes an era (the drawing for
// the registry, the precision management table) goes through era_year.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace kelvara {

// An era and the year within it (令和, 8); the first year of an era is 1.
struct EraYear {
  std::string_view era;
  int year = 0;
};

// The era of a date of the Gregorian calendar: 明治 until 1912-07-29, 大正 from 1912-07-30,
// 昭和 from 1926-12-25, 平成 from 1989-01-08, 令和 from 2019-05-01. Nothing before 1873-01-01,
// the day Japan took up the Gregorian calendar (明治6年): earlier dates of the era were days of
// the old calendar, which a Gregorian date does not name.
std::optional<EraYear> era_year(const Date& date);

// 令和8年 for the era year of the date, 令和元年 for the first year of an era; empty where
// era_year gives nothing.
std::string era_year_text(const Date& date);
// 令和8年11月20日 (half-width figures); empty where era_year gives nothing.
std::string era_date_text(const Date& date);

// Today on this machine's clock, in its time zone (year 0 when the clock cannot be read).
Date local_today();

// Days since 1970-01-01 (negative before it), for any date of the proleptic Gregorian calendar.
std::int64_t day_number(const Date& date);

}  // namespace kelvara
