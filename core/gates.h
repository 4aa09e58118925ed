#pragma once
// The checks that the main window's output buttons make before they run, shared by the window
// and the batch front end. Each returns the message to show, or nothing when the output may run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/parcel_list.h"

namespace kelvara {

enum class Gate {
  kPrintSelected,  // area calculation sheet, coordinates in range: a file and a selection
  kAllParcels,     // area list print, area list file: a file
  kSimaSelected,   // SIMA export, plot, clipboard copy: a file and a selection (sima wording)
  kPrecision,      // precision table and text: name order, then a file
};

std::optional<std::string> check_gate(Gate gate, const ListSelection& list, bool name_order);

// The printed reports; the main window keeps the one its print dialog runs.
enum ReportKind : std::int16_t {
  kNoReport = 0,
  kAreaSheetReport = 1,
  kRangeCoordinatesReport = 2,
  kAreaListReport = 3,
  kPrecisionTableReport = 4,
};

// The check that the report's button (and kelvara-cli print) makes before the report runs.
Gate report_gate(ReportKind kind);

// The extraction range as typed, before an output that reads it: a text that is no number at
// all ("abc") is refused with a message that says so. An empty box or a number runs: a range
// of 0 or less searches nothing, so the SIMA text and the plot hold the selected parcels' own
// points.
std::optional<std::string> check_range_text(std::string_view text);

// The coordinates-in-range report lists what lies near the selection, so it prints nothing for
// a range of 0 or less: the message says so and what such a range is for.
std::optional<std::string> check_report_range(std::string_view text);

}  // namespace kelvara
