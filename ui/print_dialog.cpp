/*
 * Builds the print dialog from twip geometry, fills the printer box from the printer surface and
 * wires each button to that surface. OK rechecks the gate and the typed printer name before
 * run_report prints with the main window's current selection and settings. open_print_dialog keeps
 * one dialog in ctx.dialogs.print and reuses it, modal or not. unload and close_print_dialog clear
 * that pointer and schedule the deletion, so the next open builds a fresh dialog that reads the
 * printer list again.
 */
#include "ui/print_dialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "core/gates.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/twips.h"
#include "reports/print_report.h"
#include "ui/window_actions.h"

namespace kelvara {

PrintDialog::PrintDialog(WindowContext& ctx)
    : QDialog(ctx.window, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ctx_(ctx) {
  setObjectName(QStringLiteral("prtout"));
  setWindowTitle(QStringLiteral("印刷"));
  // Below the buttons a line tells the paper and orientation the report will come out on.
  setFixedSize(twips_to_pixels(4215), twips_to_pixels(1575));

  printers_ = new QComboBox(this);
  printers_->setObjectName(QStringLiteral("Combo1"));
  // Editable so that a printer name can be typed; ready_to_print checks that name against the list
  // before anything is printed.
  printers_->setEditable(true);
  // A typed name stays text: no completion, no new item, no pick on Enter unless the name
  // is one of the list's.
  printers_->setInsertPolicy(QComboBox::NoInsert);
  printers_->setCompleter(nullptr);
  printers_->setGeometry(twips_to_pixels(0), twips_to_pixels(120), twips_to_pixels(2655),
                         twips_to_pixels(300));

  QPushButton* properties = add_button("Command1", "プロパティー", 2760, 120, 1335, 375);
  QPushButton* ok = add_button("Command2", "ＯＫ", 120, 720, 1695, 375);
  QPushButton* cancel = add_button("Command3", "キャンセル", 2280, 720, 1815, 375);
  page_ = new QLabel(this);
  page_->setObjectName(QStringLiteral("page"));
  page_->setGeometry(twips_to_pixels(120), twips_to_pixels(1200), twips_to_pixels(3975),
                     twips_to_pixels(270));

  for (const std::string& name : ctx.printer.list_printers()) {
    printers_->addItem(to_qstring(name));
  }
  // Set as edit text rather than as an index, so the current printer's name shows even when it is
  // not one of the listed names.
  printers_->setEditText(to_qstring(ctx.printer.current_printer_name()));
  show_page();

  // activated comes only from a user's pick, not from the setEditText above, so opening the dialog
  // selects no printer by itself.
  connect(printers_, &QComboBox::activated, this, [this](int) {
    ctx_.printer.select_printer(to_utf8(printers_->currentText()));
    show_page();
  });
  connect(properties, &QPushButton::clicked, this, [this] {
    ctx_.printer.show_printer_properties(to_utf8(printers_->currentText()));
    show_page();
  });
  connect(ok, &QPushButton::clicked, this, [this] {
    if (!ready_to_print()) return;
    run_report(ctx_);
    // Only hidden after a print, not unloaded: ctx.dialogs.print still holds this dialog, and the
    // next open reuses it with its printer box as it was.
    hide();
  });
  connect(cancel, &QPushButton::clicked, this, [this] { unload(); });
}

QPushButton* PrintDialog::add_button(const char* name, const char* caption, int x, int y, int w,
                                     int h) {
  auto* button = new QPushButton(QString::fromUtf8(caption), this);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(twips_to_pixels(x), twips_to_pixels(y), twips_to_pixels(w),
                      twips_to_pixels(h));
  // No button is the default one: Enter in the printer box presses nothing. Enter on a focused
  // button presses it (keyPressEvent).
  button->setAutoDefault(false);
  return button;
}

void PrintDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (auto* button = qobject_cast<QPushButton*>(focusWidget()); enter && button != nullptr) {
    button->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void PrintDialog::show_page() {
  page_->setText(QStringLiteral("用紙：") +
                 to_qstring(page_description(ctx_.printer.page_metrics())));
}

bool PrintDialog::ready_to_print() {
  const auto refused =
      check_gate(report_gate(ctx_.report_kind), ctx_.list_selection(), ctx_.settings().name_order);
  if (refused) {
    ctx_.services.messages.show(*refused);
    return false;
  }
  const std::string name = to_utf8(printers_->currentText());
  const std::vector<std::string> printers = ctx_.printer.list_printers();
  // A typed name that matches no listed printer is refused here and never reaches select_printer.
  if (std::find(printers.begin(), printers.end(), name) == printers.end()) {
    ctx_.services.messages.show("プリンター「" + name + "」はありません。一覧から選んでください");
    return false;
  }
  ctx_.printer.select_printer(name);
  return true;
}

void PrintDialog::unload() {
  // Cleared only while it still points here, so a newer dialog already stored in the context is
  // not lost.
  if (ctx_.dialogs.print == this) ctx_.dialogs.print = nullptr;
  QWidget* window = ctx_.window;
  QDialog::hide();
  // deleteLater rather than delete, because unload runs from this dialog's own cancel and reject
  // handlers.
  deleteLater();
  if (window != nullptr) window->activateWindow();
}

void run_report(WindowContext& ctx) {
  const BusyScope busy(ctx.services.progress);
  print_report(ctx.report_kind, ctx.store, ctx.list_selection(), ctx.settings(),
               ctx.precision_settings, ctx.printer, ctx.services.messages, ctx.services.progress);
}

void open_print_dialog(WindowContext& ctx, bool modal) {
  QPointer<PrintDialog>& dialog = ctx.dialogs.print;
  // A null QPointer means no dialog was made yet or the last one was deleted; either way a new one
  // is built.
  if (dialog == nullptr) dialog = new PrintDialog(ctx);
  if (modal) {
    dialog->hide();  // a dialog shown without blocking is shown again, blocking
    dialog->exec();
    return;
  }
  // A non-modal show leaves the main window usable while the dialog stays open.
  dialog->setModal(false);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void close_print_dialog(WindowContext& ctx) {
  if (ctx.dialogs.print == nullptr) return;
  PrintDialog* dialog = ctx.dialogs.print.data();
  // Cleared first, so the next open_print_dialog builds a new dialog even before this one is
  // deleted.
  ctx.dialogs.print = nullptr;
  dialog->hide();
  dialog->deleteLater();
}

}  // namespace kelvara
