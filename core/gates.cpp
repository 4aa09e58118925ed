#include "core/gates.h"

#include "core/messages.h"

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
  return Gate::kPrintSelected;
}

}  // namespace kelvara
