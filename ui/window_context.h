#pragma once
// What the main window hands to the code behind its output buttons: the data set, the
// platform services, and readers of its controls as they stand at the moment of the call.
#include <functional>

#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/printer_surface.h"
#include "platform/services.h"
#include "precision/precision_settings.h"

class QWidget;

namespace kelvara {

struct WindowContext {
  SurveyStore& store;
  Services services;
  PrinterSurface& printer;
  QWidget* window = nullptr;  // parent of the dialogs

  std::function<ListSelection()> list_selection;  // List1: rows and selected flags
  std::function<MainSettings()> settings;         // Check1, Check3, Text1, Text2, Label1
  std::function<void(bool)> set_list_enabled;     // List1 enabled or not

  // The precision print's settings, read from the report settings dialog while it is hidden;
  // set by the code that owns that dialog.
  std::function<PrecisionSettings()> precision_settings;
};

}  // namespace kelvara
