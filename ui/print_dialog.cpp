#include "ui/print_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "core/gates.h"
#include "precision/precision_table.h"
#include "reports/area_list_print.h"
#include "reports/area_sheet.h"
#include "reports/print_common.h"
#include "reports/range_coordinates.h"
#include "ui/window_actions.h"

namespace kelvara {
namespace {

// Places are given in twips; the window shows 15 twips a pixel.
int px(int twips) { return twips / 15; }

// The check that the main window's button made before it opened the dialog for that report.
std::optional<Gate> print_gate(std::int16_t report_kind) {
  switch (report_kind) {
    case kAreaSheetReport:
    case kRangeCoordinatesReport:
      return Gate::kPrintSelected;
    case kAreaListReport:
      return Gate::kAllParcels;
    case kPrecisionTableReport:
      return Gate::kPrecision;
    default:
      return std::nullopt;
  }
}

class PrintDialog : public QDialog {
 public:
  explicit PrintDialog(WindowContext& ctx)
      : QDialog(ctx.window, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
        ctx_(&ctx) {
    setObjectName(QStringLiteral("prtout"));
    setWindowTitle(QStringLiteral("印刷"));
    // Below the buttons a line tells the paper and orientation the report will come out on.
    setFixedSize(px(4215), px(1575));

    printers_ = new QComboBox(this);
    printers_->setObjectName(QStringLiteral("Combo1"));
    printers_->setEditable(true);
    // A typed name stays text: no completion, no new item, no pick on Enter unless the name
    // is one of the list's.
    printers_->setInsertPolicy(QComboBox::NoInsert);
    printers_->setCompleter(nullptr);
    printers_->setGeometry(px(0), px(120), px(2655), px(300));

    QPushButton* properties = add_button("Command1", "プロパティー", 2760, 120, 1335, 375);
    QPushButton* ok = add_button("Command2", "ＯＫ", 120, 720, 1695, 375);
    QPushButton* cancel = add_button("Command3", "キャンセル", 2280, 720, 1815, 375);
    page_ = new QLabel(this);
    page_->setObjectName(QStringLiteral("page"));
    page_->setGeometry(px(120), px(1200), px(3975), px(270));

    // The list is read once for each load of the dialog.
    for (const std::string& name : ctx.printer.list_printers()) {
      printers_->addItem(QString::fromStdString(name));
    }
    printers_->setEditText(QString::fromStdString(ctx.printer.current_printer_name()));
    show_page();

    connect(printers_, &QComboBox::activated, this, [this](int) {
      ctx_->printer.select_printer(printers_->currentText().toStdString());
      show_page();
    });
    connect(properties, &QPushButton::clicked, this, [this] {
      ctx_->printer.show_printer_properties(printers_->currentText().toStdString());
      show_page();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
      if (!ready_to_print()) return;
      run_report(*ctx_);
      hide();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { unload(); });
  }

  void set_context(WindowContext& ctx) {
    ctx_ = &ctx;
    show_page();
  }

  // Hides the dialog and lets it go; the next show loads a new one.
  void unload();

 protected:
  // Escape and the window's close button unload the dialog, as its cancel button does.
  void reject() override { unload(); }

 private:
  QPushButton* add_button(const char* name, const char* caption, int x, int y, int w, int h) {
    auto* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(px(x), px(y), px(w), px(h));
    // Enter in the printer box must not print: no button is pressed by Enter unless it has
    // the focus.
    button->setAutoDefault(false);
    return button;
  }

  // The paper and orientation of the current printer (the properties may have turned it).
  void show_page() {
    page_->setText(QStringLiteral("用紙：") +
                   QString::fromStdString(page_description(ctx_->printer.page_metrics())));
  }

  // OK prints only what may be printed now: the main window's selection may have changed, or
  // its file gone, since the dialog opened; and the printer box must name a printer, picked
  // or typed. Otherwise a message says why and the dialog stays.
  bool ready_to_print() {
    if (const auto gate = print_gate(ctx_->store.report_kind)) {
      const auto refused = check_gate(*gate, ctx_->list_selection(), ctx_->settings().name_order);
      if (refused) {
        ctx_->services.messages.show(*refused);
        return false;
      }
    }
    const std::string name = printers_->currentText().toStdString();
    const std::vector<std::string> printers = ctx_->printer.list_printers();
    if (std::find(printers.begin(), printers.end(), name) == printers.end()) {
      ctx_->services.messages.show("プリンター「" + name + "」はありません。一覧から選んでください");
      return false;
    }
    ctx_->printer.select_printer(name);
    return true;
  }

  WindowContext* ctx_;
  QComboBox* printers_ = nullptr;
  QLabel* page_ = nullptr;
};

// The one print dialog; it belongs to the main window and is gone with it.
QPointer<PrintDialog> g_dialog;

void PrintDialog::unload() {
  if (g_dialog == this) g_dialog = nullptr;
  QWidget* window = ctx_->window;
  QDialog::hide();
  deleteLater();
  if (window != nullptr) window->activateWindow();
}

}  // namespace

void run_report(WindowContext& ctx) {
  switch (ctx.store.report_kind) {
    case kAreaSheetReport:
      print_area_sheet(ctx.store, ctx.list_selection(), ctx.printer, ctx.services.progress);
      break;
    case kRangeCoordinatesReport:
      print_range_coordinates(ctx.store, ctx.list_selection(), ctx.settings(), ctx.printer,
                              ctx.services.messages, ctx.services.progress);
      break;
    case kAreaListReport:
      print_area_list(ctx.store, ctx.settings(), ctx.printer, ctx.services.progress);
      break;
    case kPrecisionTableReport:
      print_precision_table(ctx.store, ctx.precision_settings(), ctx.printer);
      break;
    default:
      break;
  }
}

void open_print_dialog(WindowContext& ctx, bool modal) {
  if (g_dialog == nullptr) {
    g_dialog = new PrintDialog(ctx);
  } else {
    g_dialog->set_context(ctx);
  }
  if (modal) {
    g_dialog->hide();  // a dialog shown without blocking is shown again, blocking
    g_dialog->exec();
    return;
  }
  g_dialog->setModal(false);
  g_dialog->show();
  g_dialog->raise();
  g_dialog->activateWindow();
}

void close_print_dialog() {
  if (g_dialog == nullptr) return;
  PrintDialog* dialog = g_dialog.data();
  g_dialog = nullptr;
  dialog->hide();
  dialog->deleteLater();
}

}  // namespace kelvara
