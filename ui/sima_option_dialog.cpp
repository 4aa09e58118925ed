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

constexpr int kParcelBoxLength = 6;

}  // namespace

SimaOptionDialog::SimaOptionDialog(SurveyStore& store, MessageBox& messages, QWidget* main_window)
    : QDialog(main_window),
      store_(store),
      messages_(messages),
      main_window_(main_window),
      check1_(new QCheckBox(QStringLiteral("座標を圧縮する"), this)),
      text1_(new QLineEdit(this)),
      text2_(new QLineEdit(this)),
      command1_(new QPushButton(QStringLiteral("OK"), this)) {
  setObjectName(QStringLiteral("simaoption"));
  setWindowTitle(QStringLiteral("SIMA オプション"));
  setModal(false);
  // A fixed border with a close box and no minimize or maximize button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  check1_->setObjectName(QStringLiteral("Check1"));
  text1_->setObjectName(QStringLiteral("Text1"));
  text2_->setObjectName(QStringLiteral("Text2"));
  command1_->setObjectName(QStringLiteral("Command1"));
  command1_->setDefault(true);
  command1_->setAutoDefault(true);
  text1_->setEnabled(false);

  auto* layout = new QGridLayout(this);
  layout->addWidget(check1_, 0, 0, 1, 2);
  layout->addWidget(new QLabel(QStringLiteral("座標登録開始番号"), this), 1, 0);
  layout->addWidget(text1_, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("画地登録開始番号"), this), 2, 0);
  layout->addWidget(text2_, 2, 1);
  layout->addWidget(command1_, 3, 1);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(check1_, &QCheckBox::toggled, this, &SimaOptionDialog::on_check_changed);
  connect(command1_, &QPushButton::clicked, this, &SimaOptionDialog::on_ok);

  // Opening: unused start numbers become 1, the check box follows the stored option (its own
  // handling enables the point box), and the boxes show the numbers as number_text does.
  prepare_sima_options(store_);
  if (store_.sima_compress == 1) check1_->setChecked(true);
  text1_->setText(to_qstring(number_text(store_.sima_pt_start)));
  const QString parcel = to_qstring(number_text(store_.sima_parcel_start));
  // The limit holds for typing; a stored number longer than the box is still shown whole.
  text2_->setMaxLength(std::max(kParcelBoxLength, static_cast<int>(parcel.size())));
  text2_->setText(parcel);
}

void SimaOptionDialog::on_check_changed(bool checked) {
  text1_->setEnabled(checked);
  store_.sima_compress = checked ? 1 : 0;
}

void SimaOptionDialog::show_messages(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) messages_.show(text);
}

void SimaOptionDialog::on_ok() {
  const SimaOptionCheck check =
      store_sima_options(store_, to_utf8(text1_->text()), to_utf8(text2_->text()));
  if (check.point_failed) {
    messages_.show(check.messages.front());
    text1_->selectAll();
    text1_->setFocus();
  }
  if (check.parcel_failed) {
    messages_.show(check.messages.back());
    text2_->selectAll();
    text2_->setFocus();
  }
  if (check.point_failed || check.parcel_failed) return;
  close();
  if (main_window_ != nullptr) {
    main_window_->raise();
    main_window_->activateWindow();
  }
}

void SimaOptionDialog::closeEvent(QCloseEvent* event) {
  const SimaOptionCheck check =
      close_sima_option_values(store_, to_utf8(text1_->text()), to_utf8(text2_->text()));
  show_messages(check.messages);
  if (check.point_failed) text1_->setText(QStringLiteral("1"));
  if (check.parcel_failed) text2_->setText(QStringLiteral("1"));
  event->accept();
}

void SimaOptionDialog::reject() { close(); }

}  // namespace kelvara
