/*
 * Builds the report settings dialog from load_report_settings's lists and texts, overlaid with
 * what a settings store remembered when one is given, and places each box by twips.
 * run_precision_table keeps one dialog in ctx.dialogs.report_settings, brings it up to date with
 * follow_file and runs it modally. On OK it points ctx.precision_settings at a function that reads
 * the boxes when the report runs, then calls open_print. OK validates, normalises the outer area
 * and remembers the entries; Cancel, Escape and the frame set cancelled_ and reject.
 */
#include "ui/report_settings_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "platform/qt/qt_text.h"
#include "platform/qt/twips.h"
#include "precision/report_settings.h"
#include "ui/session.h"

namespace kelvara {
namespace {

// Names the widget and converts its twip rectangle to pixels, returning the widget as its own type
// so that the call can be assigned straight to a member.
template <typename W>
W* place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(twips_to_pixels(left), twips_to_pixels(top), twips_to_pixels(width),
                      twips_to_pixels(height));
  return widget;
}

QComboBox* combo(QWidget* parent, const char* name, int top, const std::vector<std::string>& items,
                 const std::string& prompt) {
  auto* box = place(new QComboBox(parent), name, 120, top, 4050, 300);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);  // typed text is not added to the list
  for (const std::string& item : items) box->addItem(to_qstring(item));
  // With no item chosen, the edit text shows prompt, which need not be one of items.
  box->setCurrentIndex(-1);
  box->setEditText(to_qstring(prompt));
  return box;
}

QLabel* label(QWidget* parent, const char* name, const char* text, int left, int top, int width,
              bool red) {
  auto* l = place(new QLabel(QString::fromUtf8(text), parent), name, left, top, width, 300);
  if (red) l->setStyleSheet("color: red;");
  return l;
}

}  // namespace

ReportSettingsDialog::ReportSettingsDialog(const Date& today, double total_area, QWidget* parent,
                                           SettingsStore* remembered, MessageBox* messages)
    : QDialog(parent), remembered_(remembered), messages_(messages), outer_total_(total_area) {
  ReportSettingsLoad load = load_report_settings(today, total_area);
  // recall overwrites load.texts in place before the boxes below read them, and returns the survey
  // the remembered district was typed for.
  if (remembered_ != nullptr) district_for_ = recall_report_settings(load.texts, *remembered_);
  setObjectName("HYOU");
  setWindowTitle(QStringLiteral("帳票配置"));
  setFixedSize(twips_to_pixels(10140), twips_to_pixels(6990));
  setAutoFillBackground(true);
  QPalette cyan = palette();
  cyan.setColor(QPalette::Window, QColor(192, 255, 255));
  setPalette(cyan);

  year_ = combo(this, "Combo2", 120, load.year_items, load.texts.year);
  city_ = combo(this, "Combo1", 600, load.city_items, load.texts.city);
  district_ =
      place(new QLineEdit(to_qstring(load.texts.district), this), "Text1", 120, 1080, 4050, 300);
  label(this, "Label5", "「＊＊地区の一部」までフル入力する", 4320, 1080, 5400, true);
  date_ = combo(this, "Combo3", 1560, load.date_items, load.texts.date);
  writer_ = combo(this, "Combo4", 2040, load.writer_items, load.texts.writer);
  label(this, "Label1", "会社名が必要な場合、先頭に入力する", 4320, 2040, 5400, true);
  checker_ = combo(this, "Combo5", 2520, load.checker_items, load.texts.checker);
  label(this, "Label2", "外周面積", 120, 3120, 1380, true);
  outer_ = place(new QLineEdit(to_qstring(load.texts.outer), this), "Text2", 1560, 3120, 2400, 300);
  label(this, "Label3", "m²", 4020, 3120, 600, false);

  auto* roads =
      place(new QGroupBox(QStringLiteral("長狭物の道"), this), "Frame1", 120, 3600, 3960, 2640);
  auto* separate_roads =
      place(new QRadioButton(QStringLiteral("道・国・県・市町村道を別々に集計する"), roads),
            "Option1", 120, 600, 3720, 300);
  merge_roads_ = place(new QRadioButton(QStringLiteral("国・県・市町村道を道に含める"), roads),
                       "Option2", 120, 1200, 3720, 300);
  // Both pairs are auto-exclusive within their group box. When merge is false, setChecked(false)
  // leaves the separate option on; when it is true, checking merge turns separate off, so exactly
  // one option of each pair is checked.
  separate_roads->setChecked(true);
  merge_roads_->setChecked(load.texts.merge_roads);
  auto* waters =
      place(new QGroupBox(QStringLiteral("長狭物の水"), this), "Frame2", 4200, 3600, 3960, 2640);
  auto* separate_waters =
      place(new QRadioButton(QStringLiteral("水・河川を別々に集計する"), waters), "Option3", 120,
            600, 3720, 300);
  merge_rivers_ = place(new QRadioButton(QStringLiteral("河川も水に含め集計する"), waters),
                        "Option4", 120, 1200, 3720, 300);
  separate_waters->setChecked(true);
  merge_rivers_->setChecked(load.texts.merge_rivers);

  ok_ = place(new QPushButton(QStringLiteral("ＯＫ"), this), "Command1", 120, 6480, 1335, 375);
  cancel_ =
      place(new QPushButton(QStringLiteral("キャンセル"), this), "Command2", 3960, 6480, 1335, 375);
  // Enter anywhere answers OK (a focused Cancel answers Cancel); Escape answers Cancel.
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &ReportSettingsDialog::ok);
  connect(cancel_, &QPushButton::clicked, this, &ReportSettingsDialog::cancel);
}

void ReportSettingsDialog::follow_file(const std::string& file, double total_area) {
  // The district typed for another survey is not this one's: the box asks again.
  if (file != district_for_) {
    // Only the district text of a fresh load is taken; every other box keeps its entry.
    district_->setText(to_qstring(load_report_settings(Date{}, total_area).texts.district));
    district_for_ = file;
  }
  // The outer box is reset only when the file or its total area changed; reopening the table for
  // the same file with the same total keeps a typed outer area.
  if (file == outer_file_ && total_area == outer_total_) return;
  outer_file_ = file;
  outer_total_ = total_area;
  outer_->setText(to_qstring(load_report_settings(Date{}, total_area).texts.outer));
}

PrecisionSettings ReportSettingsDialog::settings() const {
  PrecisionSettings p;
  p.year = to_utf8(year_->currentText());
  p.city = to_utf8(city_->currentText());
  p.district = to_utf8(district_->text());
  p.outer = to_utf8(outer_->text());
  p.date = to_utf8(date_->currentText());
  p.writer = to_utf8(writer_->currentText());
  p.checker = to_utf8(checker_->currentText());
  p.merge_roads = merge_roads_->isChecked();
  p.merge_rivers = merge_rivers_->isChecked();
  return p;
}

void ReportSettingsDialog::ok() {
  if (const auto problem = check_precision_settings(settings())) {
    if (messages_ != nullptr) messages_->show(problem->message);
    // Indexed by problem->entry, so the order must follow that enumeration. The first slot is
    // null, so an entry of value 0 moves no focus.
    QWidget* boxes[] = {nullptr, year_, city_, district_, date_, writer_, checker_, outer_};
    if (QWidget* box = boxes[static_cast<int>(problem->entry)]) box->setFocus();
    return;
  }
  // Runs only after the check has passed; the box is rewritten in that number's form before the
  // settings are remembered and read for the report.
  outer_->setText(to_qstring(*outer_area_number(to_utf8(outer_->text()))));
  if (remembered_ != nullptr) remember_report_settings(settings(), district_for_, *remembered_);
  // Reset so that an earlier cancel does not make run_precision_table drop this OK.
  cancelled_ = false;
  accept();
}

void ReportSettingsDialog::cancel() {
  cancelled_ = true;
  QDialog::reject();
}

void ReportSettingsDialog::reject() { cancel(); }

void run_precision_table(WindowContext& ctx,
                         const std::function<void(WindowContext&)>& open_print) {
  if (ctx.dialogs.report_settings.isNull()) {
    ctx.dialogs.report_settings =
        new ReportSettingsDialog(ctx.services.clock.today(), ctx.store.total_area, ctx.window,
                                 &ctx.services.settings, &ctx.services.messages);
  }
  // Held as a QPointer because exec runs an event loop in which the dialog could be deleted, as
  // close_report_settings does.
  const QPointer<ReportSettingsDialog> dialog = ctx.dialogs.report_settings;
  dialog->follow_file(ctx.store.loaded_file, ctx.store.total_area);
  dialog->exec();
  if (dialog.isNull() || dialog->settings_cancelled()) return;
  // Captures the QPointer rather than the texts, so the report reads the boxes as they stand when
  // it runs and falls back to default settings once the dialog is gone.
  ctx.precision_settings = [dialog] {
    return dialog.isNull() ? PrecisionSettings{} : dialog->settings();
  };
  open_print(ctx);
}

}  // namespace kelvara
