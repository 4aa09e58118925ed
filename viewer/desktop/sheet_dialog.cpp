/*
 * A dialog that edits SheetOptions starting from start. Each action button records a Choice and
 * accepts, and Cancel rejects without touching choice_. options() copies start_ and overwrites
 * only the fields that have a control, so any other field keeps its starting value.
 */
#include "viewer/desktop/sheet_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvara::viewer {

SheetDialog::SheetDialog(const SheetOptions& start, QWidget* parent)
    : QDialog(parent), start_(start) {
  setWindowTitle(QStringLiteral("印刷・PDF"));
  paper_ = new QComboBox(this);
  paper_->addItem(QStringLiteral("A4"), static_cast<int>(Paper::kA4));
  paper_->addItem(QStringLiteral("A3"), static_cast<int>(Paper::kA3));
  paper_->setCurrentIndex(start.paper == Paper::kA3 ? 1 : 0);
  orientation_ = new QComboBox(this);
  orientation_->addItem(QStringLiteral("横"), true);
  orientation_->addItem(QStringLiteral("縦"), false);
  // The orientation items hold true for 横 and false for 縦, matching landscape.
  orientation_->setCurrentIndex(start.landscape ? 0 : 1);
  scale_ = new QComboBox(this);
  scale_->addItem(QStringLiteral("用紙に合わせる（全体）"), 0);
  for (const int s : kSheetScales) scale_->addItem(scale_text(s), s);
  // A starting scale not in the list falls back to the first item, 用紙に合わせる, whose data is 0.
  const int at = scale_->findData(start.scale);
  scale_->setCurrentIndex(at < 0 ? 0 : at);
  title_ = new QLineEdit(start.title, this);
  title_->setMinimumWidth(320);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("用紙"), paper_);
  form->addRow(QStringLiteral("向き"), orientation_);
  form->addRow(QStringLiteral("縮尺"), scale_);
  form->addRow(QStringLiteral("件名"), title_);
  auto* hint = new QLabel(
      QStringLiteral("縮尺を指定したときは、いま表示している範囲の中央を用紙の中央にします。"),
      this);
  hint->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* preview =
      buttons->addButton(QStringLiteral("プレビュー…"), QDialogButtonBox::ActionRole);
  QPushButton* print = buttons->addButton(QStringLiteral("印刷…"), QDialogButtonBox::AcceptRole);
  QPushButton* pdf =
      buttons->addButton(QStringLiteral("PDF に保存(&S)…"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  print->setDefault(true);
  // All three actions accept the dialog, so the caller tells them apart only by choice_.
  const auto choose = [this](Choice c) {
    choice_ = c;
    accept();
  };
  connect(preview, &QPushButton::clicked, this, [choose] { choose(kPreview); });
  connect(print, &QPushButton::clicked, this, [choose] { choose(kPrint); });
  connect(pdf, &QPushButton::clicked, this, [choose] { choose(kPdf); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(hint);
  layout->addWidget(buttons);
}

// Paper data other than A3's is read as A4. A scale of 0 is the fit-to-paper item.
SheetOptions SheetDialog::options() const {
  SheetOptions options = start_;
  options.paper =
      paper_->currentData().toInt() == static_cast<int>(Paper::kA3) ? Paper::kA3 : Paper::kA4;
  options.landscape = orientation_->currentData().toBool();
  options.scale = scale_->currentData().toInt();
  options.title = title_->text();
  return options;
}

}  // namespace kelvara::viewer
