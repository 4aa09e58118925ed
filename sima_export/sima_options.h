#pragma once
// The SIMA export options as the options dialog (and kelvara-cli export) read and check them:
// renumbering on or off, the first point number and the first parcel number.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// The options of the SIMA export. The desktop window keeps one set, which the next start of the
// program takes up again (an export advances the start numbers past those it used, so the next
// file goes on from there, whatever file is loaded in between, also on another day; the export's
// message and the options dialog say so); kelvara-cli makes one per export from its arguments.
struct SimaExportOptions {
  bool renumber = false;  // 座標を圧縮する: points numbered afresh from point_start, in order
  // The next free numbers; 0 until first set. The dialog shows a 0 as 1, and the export
  // numbers parcels from 1 when the parcel start is 0.
  std::int32_t point_start = 0;
  std::int32_t parcel_start = 0;
  // Every point of the data set, not only the selection's and those found near it: a whole
  // survey carried into another frame keeps its control points and loose points too.
  bool every_point = false;
};

inline constexpr std::int32_t kMaxPointStart = 489'999;
inline constexpr std::int32_t kMaxParcelStart = 40'000;

// "座標登録開始番号は、1以上　489999以下にしてください"
std::string point_start_message();
inline constexpr const char* kParcelStartMessage =
    "画地登録開始番号は、1以上　40000以下にしてください";
// The message on closing the dialog words the parcel range without 以下.
inline constexpr const char* kParcelStartClosingMessage =
    "画地登録開始番号は、1以上　40000にしてください";

// A box's text as a start number: its leading number, rounded to the nearest whole number with
// a half going to the even neighbour. A number beyond the 32-bit range is clamped to its nearer
// end (so the range check reports it like any other number that is too large or too small).
std::int32_t start_number_of(std::string_view text);

// Before the dialog shows the options: a start number still 0 becomes 1.
void prepare_sima_options(SimaExportOptions& options);

struct SimaOptionCheck {
  bool point_failed = false;  // the point start is out of range (only tested when renumbering)
  bool parcel_failed = false;
  std::vector<std::string> messages;  // in the order they are shown
};

// OK: both numbers are stored at once, valid or not, then checked.
SimaOptionCheck store_sima_options(SimaExportOptions& options, std::string_view point_text,
                                   std::string_view parcel_text);

// Closing: both numbers are stored again, and each that fails its check is reported and
// replaced by 1 (the dialog then shows "1" in its box). Closing is never refused.
SimaOptionCheck close_sima_option_values(SimaExportOptions& options, std::string_view point_text,
                                         std::string_view parcel_text);

}  // namespace kelvara
