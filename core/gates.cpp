/*
 * Decides for each output whether it may run, returning the message that stops it or nothing. Each
 * gate tests its conditions in a fixed order, so the first one that fails picks the message.
 * report_gate maps a printed report to its gate. The range checks read the extraction range as
 * typed.
 */
#include "core/gates.h"

#include "core/messages.h"
#include "core/numeric.h"

namespace kelvara {

std::optional<std::string> check_gate(Gate gate, const ListSelection& list, bool name_order) {
  switch (gate) {
    case Gate::kPrintSelected:
      if (list.empty()) return msg::kLoadSimaFirstWide;
      if (!list.any_parcel_selected()) return msg::kSelectParcel;
      return std::nullopt;
    case Gate::kAllParcels:
      if (list.empty()) return msg::kLoadSimaFirstWide;
      return std::nullopt;
    case Gate::kSimaSelected:
      if (list.empty()) return msg::kLoadSimaFirst;
      if (!list.any_parcel_selected()) return msg::kSelectParcel;
      return std::nullopt;
    case Gate::kPrecision:
      // Name order is tested before the file, so with neither the name-order message shows.
      if (!name_order) return msg::kNameOrderFirst;
      if (list.empty()) return msg::kLoadSimaFirstWide;
      return std::nullopt;
  }
  return std::nullopt;
}

Gate report_gate(ReportKind kind) {
  switch (kind) {
    case kAreaListReport:
      return Gate::kAllParcels;
    case kPrecisionTableReport:
      return Gate::kPrecision;
    case kAreaSheetReport:
    case kRangeCoordinatesReport:
    case kNoReport:
      break;
  }
  // The area sheet, range coordinates and no report all need a file and a selection.
  return Gate::kPrintSelected;
}

std::optional<std::string> check_range_text(std::string_view text) {
  if (trim_blanks(text).empty() || begins_with_number(text)) return std::nullopt;
  return msg::range_not_a_number(text);
}

std::optional<std::string> check_report_range(std::string_view text) {
  if (const auto refused = check_range_text(text)) return refused;
  // An empty box reads as 0 here, so it is refused as printing nothing; "50" passes.
  if (leading_number(text) > 0) return std::nullopt;
  return msg::range_prints_nothing(trim_blanks(text));
}

}  // namespace kelvara
