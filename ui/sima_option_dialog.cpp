/*
 * Edits the SIMA export options that the main window holds. The check box writes renumber into
 * options_ at once. The two start numbers go through store_sima_options on OK, or through
 * close_sima_option_values on any close. The constructor lets prepare_sima_options fill the
 * options first, then fills the boxes from them. A failed OK keeps the dialog open with the
 * failing box selected; a close always goes ahead, shows the close check's messages and puts 1
 * back in any box that failed.
 */
#include "ui/sima_option_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/numeric.h"
#include "platform/qt/qt_text.h"
#include "sima_export/sima_options.h"

namespace kelvara {
namespace {

// The most characters that can be typed into the parcel start box; it is widened at opening when
// the stored number's text is longer.
constexpr int kParcelBoxLength = 6;

}  // namespace

SimaOptionDialog::SimaOptionDialog(SimaExportOptions& options, MessageBox& messages,
                                   QWidget* main_window)
    : QDialog(main_window),
      options_(options),
      messages_(messages),
      main_window_(main_window),
      renumber_box_(new QCheckBox(QStringLiteral("座標を圧縮する"), this)),
      point_start_box_(new QLineEdit(this)),
      parcel_start_box_(new QLineEdit(this)),
      ok_button_(new QPushButton(QStringLiteral("ＯＫ"), this)) {
  setObjectName(QStringLiteral("simaoption"));
  setWindowTitle(QStringLiteral("SIMA オプション"));
  setModal(false);
  // A fixed border with a close box and no minimize or maximize button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  renumber_box_->setObjectName(QStringLiteral("Check1"));
  point_start_box_->setObjectName(QStringLiteral("Text1"));
  parcel_start_box_->setObjectName(QStringLiteral("Text2"));
  ok_button_->setObjectName(QStringLiteral("Command1"));
  ok_button_->setDefault(true);
  ok_button_->setAutoDefault(true);
  // The point box stays disabled until the check box is checked; on_check_changed is the only code
  // that enables it.
  point_start_box_->setEnabled(false);

  auto* layout = new QGridLayout(this);
  layout->addWidget(renumber_box_, 0, 0, 1, 2);
  layout->addWidget(new QLabel(QStringLiteral("座標登録開始番号"), this), 1, 0);
  layout->addWidget(point_start_box_, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("画地登録開始番号"), this), 2, 0);
  layout->addWidget(parcel_start_box_, 2, 1);
  // The numbers are the surveyor's running numbers: said here, as the export says it.
  auto* carried = new QLabel(QStringLiteral("開始番号は書き出すたびに次の番号へ進み、\n"
                                            "次回の起動にも引き継がれます。"),
                             this);
  carried->setObjectName(QStringLiteral("carried_over"));
  layout->addWidget(carried, 3, 0, 1, 2);
  layout->addWidget(ok_button_, 4, 1);
  // SetFixedSize keeps the dialog at its layout's size, which matches the fixed border the window
  // flags ask for.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(renumber_box_, &QCheckBox::toggled, this, &SimaOptionDialog::on_check_changed);
  connect(ok_button_, &QPushButton::clicked, this, &SimaOptionDialog::on_ok);

  // Opening: unused start numbers become 1, the check box follows the stored option (its own
  // handling enables the point box), and the boxes show the numbers as number_text does.
  prepare_sima_options(options_);
  if (options_.renumber) renumber_box_->setChecked(true);
  point_start_box_->setText(to_qstring(number_text(options_.point_start)));
  const QString parcel = to_qstring(number_text(options_.parcel_start));
  // The limit holds for typing; a stored number longer than the box is still shown whole.
  parcel_start_box_->setMaxLength(std::max(kParcelBoxLength, static_cast<int>(parcel.size())));
  parcel_start_box_->setText(parcel);
}

// Writes renumber straight into the shared options, so the choice holds without OK.
void SimaOptionDialog::on_check_changed(bool checked) {
  point_start_box_->setEnabled(checked);
  options_.renumber = checked;
}

void SimaOptionDialog::show_messages(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) messages_.show(text);
}

// If both numbers fail, both messages show and focus ends on the parcel box because it is handled
// second; front() is taken as the point's message and back() as the parcel's.
void SimaOptionDialog::on_ok() {
  const SimaOptionCheck check = store_sima_options(options_, to_utf8(point_start_box_->text()),
                                                   to_utf8(parcel_start_box_->text()));
  if (check.point_failed) {
    messages_.show(check.messages.front());
    point_start_box_->selectAll();
    point_start_box_->setFocus();
  }
  if (check.parcel_failed) {
    messages_.show(check.messages.back());
    parcel_start_box_->selectAll();
    parcel_start_box_->setFocus();
  }
  if (check.point_failed || check.parcel_failed) return;
  // close() goes through closeEvent, so the close check also runs after a successful OK.
  close();
  if (main_window_ != nullptr) {
    main_window_->raise();
    main_window_->activateWindow();
  }
}

// Never refuses to close: the values that close_sima_option_values rejects are reported, and their
// boxes show 1 again.
void SimaOptionDialog::closeEvent(QCloseEvent* event) {
  const SimaOptionCheck check = close_sima_option_values(
      options_, to_utf8(point_start_box_->text()), to_utf8(parcel_start_box_->text()));
  show_messages(check.messages);
  if (check.point_failed) point_start_box_->setText(QStringLiteral("1"));
  if (check.parcel_failed) parcel_start_box_->setText(QStringLiteral("1"));
  event->accept();
}

void SimaOptionDialog::reject() { close(); }

}  // namespace kelvara
