#pragma once
// The printed reports by kind: what the print dialog's OK runs and what kelvara-cli print runs.
#include <functional>

#include "core/gates.h"
#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/printer_surface.h"
#include "platform/progress.h"
#include "platform/services.h"
#include "precision/precision_settings.h"

namespace kelvara {

// Prints the report of that kind with the list's selection and the main window's settings as
// they stand: the area calculation sheet, the coordinates in range (whose message, when it
// finds nothing, goes to messages), the area list, or the precision management table, for
// which alone precision_settings is read. No report (or an unknown kind) prints nothing.
// progress follows the long reports, which the user may stop there. Returns false when nothing
// was printed: no point in range, a report stopped by the user, no report.
bool print_report(ReportKind kind, const SurveyStore& store, const ListSelection& list,
                  const MainSettings& settings,
                  const std::function<PrecisionSettings()>& precision_settings,
                  PrinterSurface& printer, MessageBox& messages,
                  Progress& progress = Progress::none());

}  // namespace kelvara
