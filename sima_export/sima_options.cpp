/*
 * Turns the dialog's box texts into start numbers and checks each against 1 and its maximum.
 * start_number_of rounds and clamps the leading number. store_and_check stores both numbers, then
 * collects the point message before the parcel message. OK keeps failing values as stored, while
 * closing replaces each failing one with 1.
 */
#include "sima_export/sima_options.h"

#include <cmath>
#include <limits>

#include "core/numeric.h"

namespace kelvara {
namespace {

bool point_start_fails(const SimaExportOptions& options) {
  // Without renumbering the point start is not used, so any value passes.
  return options.renumber && (options.point_start > kMaxPointStart || options.point_start < 1);
}

bool parcel_start_fails(const SimaExportOptions& options) {
  return options.parcel_start > kMaxParcelStart || options.parcel_start < 1;
}

}  // namespace

std::string point_start_message() {
  return "座標登録開始番号は、1以上　" + std::to_string(kMaxPointStart) + "以下にしてください";
}

std::int32_t start_number_of(std::string_view text) {
  const double value = leading_number(text);
  // A half goes to the even neighbour: "2.5" gives 2 and "3.5" gives 4.
  if (const auto whole = round_half_even_int(value)) return *whole;
  // A text with no number gives 0, which the range check then refuses as below 1.
  if (std::isnan(value)) return 0;
  // Beyond 32 bits the sign picks the nearer end: "1e12" gives 2147483647, which fails the check
  // against kMaxPointStart.
  return value > 0 ? std::numeric_limits<std::int32_t>::max()
                   : std::numeric_limits<std::int32_t>::min();
}

void prepare_sima_options(SimaExportOptions& options) {
  // 0 means never set, so the dialog shows 1 instead.
  if (options.point_start == 0) options.point_start = 1;
  if (options.parcel_start == 0) options.parcel_start = 1;
}

namespace {

// Stores both numbers at once, valid or not, then checks them in the order the user is told.
SimaOptionCheck store_and_check(SimaExportOptions& options, std::string_view point_text,
                                std::string_view parcel_text, const char* parcel_message) {
  options.point_start = start_number_of(point_text);
  options.parcel_start = start_number_of(parcel_text);
  SimaOptionCheck check;
  if (point_start_fails(options)) {
    check.point_failed = true;
    check.messages.push_back(point_start_message());
  }
  if (parcel_start_fails(options)) {
    check.parcel_failed = true;
    check.messages.push_back(parcel_message);
  }
  return check;
}

}  // namespace

SimaOptionCheck store_sima_options(SimaExportOptions& options, std::string_view point_text,
                                   std::string_view parcel_text) {
  return store_and_check(options, point_text, parcel_text, kParcelStartMessage);
}

SimaOptionCheck close_sima_option_values(SimaExportOptions& options, std::string_view point_text,
                                         std::string_view parcel_text) {
  SimaOptionCheck check =
      store_and_check(options, point_text, parcel_text, kParcelStartClosingMessage);
  // Reset only after the check, so the messages speak of the typed values while the options keep
  // 1.
  if (check.point_failed) options.point_start = 1;
  if (check.parcel_failed) options.parcel_start = 1;
  return check;
}

}  // namespace kelvara
