/*
 * Dispatches one report kind to its printing function. Only the range report's own result comes
 * back; for the other printing kinds, true follows the call.
 */
#include "reports/print_report.h"

#include "precision/precision_table.h"
#include "reports/area_list_print.h"
#include "reports/area_sheet.h"
#include "reports/range_coordinates.h"

namespace kelvara {

bool print_report(ReportKind kind, const SurveyStore& store, const ListSelection& list,
                  const MainSettings& settings,
                  const std::function<PrecisionSettings()>& precision_settings,
                  PrinterSurface& printer, MessageBox& messages, Progress& progress) {
  switch (kind) {
    case kAreaSheetReport:
      print_area_sheet(store, list, printer, progress);
      break;
    case kRangeCoordinatesReport:
      // Passes on false for a refused range text, for nothing found, for a failed job preparation
      // or for a stop by the user.
      return print_range_coordinates(store, list, settings, printer, messages, progress);
    case kAreaListReport:
      print_area_list(store, settings, printer, progress);
      break;
    case kPrecisionTableReport:
      // precision_settings is called here alone, so the other kinds never build those settings.
      print_precision_table(store, precision_settings(), printer);
      break;
    case kNoReport:
      return false;
  }
  return true;
}

}  // namespace kelvara
