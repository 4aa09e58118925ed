#pragma once
// What the main window hands to the code behind its output buttons: the data set, the
// platform services, readers of its controls as they stand at the moment of the call, the
// window's own output settings and its dialogs.
#include <QPointer>
#include <functional>

#include "core/gates.h"
#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/printer_surface.h"
#include "platform/services.h"
#include "platform/text_file_dialog.h"
#include "precision/precision_settings.h"
#include "sima_export/sima_options.h"

class QWidget;

namespace kelvara {

class PrintDialog;
class ReportSettingsDialog;
class SimaOptionDialog;

// The dialogs of one main window, each made on its first use. A pointer clears itself when its
// dialog goes; the dialogs still there go with this holder (or, as the window's children, with
// the window), so no two windows share one.
struct WindowDialogs {
  QPointer<PrintDialog> print;                     // prtout
  QPointer<ReportSettingsDialog> report_settings;  // HYOU: loaded once, then only hidden
  QPointer<SimaOptionDialog> sima_options;         // simaoption
  // The file dialog of the area list file and the precision management text, which offers
  // the name chosen last by either.
  TextFileDialog text_files;

  WindowDialogs() = default;
  ~WindowDialogs();
  WindowDialogs(const WindowDialogs&) = delete;
  WindowDialogs& operator=(const WindowDialogs&) = delete;
};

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

  // The window's output settings. They live as long as the window: loading a file leaves them.
  ReportKind report_kind = kNoReport;  // the report the print dialog's OK runs
  SimaExportOptions sima_options{};    // what the options dialog set, as exports advanced it

  WindowDialogs dialogs{};
};

}  // namespace kelvara
