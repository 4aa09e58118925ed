#pragma once
// What the desktop program carries from one session to the next: the SIMA export options
// (renumbering and the next free numbers, which an export advances), the report settings a
// surveyor types once, and the main window's place on the screen. Nothing stored, or a value that
// is not one, leaves the start-up value, so a first start behaves as always.
#include <string>

#include "platform/settings.h"
#include "precision/precision_settings.h"
#include "sima_export/sima_options.h"

class QWidget;

namespace kelvara {

void restore_export_options(SimaExportOptions& options, const SettingsStore& settings);
void save_export_options(const SimaExportOptions& options, SettingsStore& settings);

// The report settings of the precision table that stay from one table to the next: the
// municipality, the district, the writer, the checker and the two merge choices. The fiscal
// year and the date of making follow the calendar and the outer area the loaded file, so
// those are not remembered.
// The district belongs to one survey: it is remembered with the survey it was typed for, which
// recall returns (empty when not known) so that another survey does not print it.
std::string recall_report_settings(PrecisionSettings& texts, const SettingsStore& settings);
void remember_report_settings(const PrecisionSettings& texts, const std::string& district_survey,
                              SettingsStore& settings);

// The window's place and size (a place on a screen that is gone is moved onto one that is
// there).
void restore_window_place(QWidget& window, const SettingsStore& settings);
void save_window_place(const QWidget& window, SettingsStore& settings);
// After the window is shown: once the window system has framed it, the frame is put back where
// it was saved (within the screen). A frame whose size the restore could not know would
// otherwise move the window by its title bar at every start.
void settle_window_place(QWidget& window, const SettingsStore& settings);

}  // namespace kelvara
