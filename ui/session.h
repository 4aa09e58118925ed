#pragma once
// What the desktop program carries from one session to the next: the SIMA export options
// (renumbering and the next free numbers, which an export advances) and the main window's
// place on the screen. Nothing stored, or a value that is not one, leaves the start-up value,
// so a first start behaves as always.
#include "core/survey_store.h"
#include "platform/settings.h"

class QWidget;

namespace kelvara {

void restore_export_options(SurveyStore& store, const SettingsStore& settings);
void save_export_options(const SurveyStore& store, SettingsStore& settings);

// The window's place and size (a place on a screen that is gone is moved onto one that is
// there).
void restore_window_place(QWidget& window, const SettingsStore& settings);
void save_window_place(const QWidget& window, SettingsStore& settings);

}  // namespace kelvara
