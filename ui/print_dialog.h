#pragma once
// The print dialog prtout: chooses the printer and runs the report that the main window asked
// for (WindowContext::report_kind). open_print_dialog and close_print_dialog are in
// window_actions.h.
#include <QDialog>

#include "ui/window_context.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kelvara {

class PrintDialog : public QDialog {
 public:
  // The printer list is read once, when the dialog is made (loaded).
  explicit PrintDialog(WindowContext& ctx);

  // Hides the dialog and lets it go; the next show loads a new one.
  void unload();

 protected:
  // Escape and the window's close button unload the dialog, as its cancel button does.
  void reject() override { unload(); }
  // Enter on a focused button presses it; elsewhere it presses nothing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPushButton* add_button(const char* name, const char* caption, int x, int y, int w, int h);
  // The paper and orientation of the current printer (the properties may have turned it).
  void show_page();
  // OK prints only what may be printed now: the main window's selection may have changed, or
  // its file gone, since the dialog opened; and the printer box must name a printer, picked
  // or typed. Otherwise a message says why and the dialog stays.
  bool ready_to_print();

  WindowContext& ctx_;
  QComboBox* printers_ = nullptr;  // Combo1
  QLabel* page_ = nullptr;         // the paper the report comes out on
};

// Runs the report of ctx.report_kind (print_report) on the current printer, with the main
// window's selection and boxes as they are now.
void run_report(WindowContext& ctx);

}  // namespace kelvara
