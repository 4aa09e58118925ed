/*
 * Holds the settings for a GIS or CAD export and checks them before the file is chosen. The
 * constructor fills the format, zone and datum lists from start, and each entry carries its value
 * as item data. request reads those values back. update_hint keeps the explanation and the datum's
 * enabled state in step with format and zone, and accept asks gis_request_problem before closing.
 */
#include "viewer/desktop/export_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/survey_export.h"

namespace kelvara::viewer {
ExportDialog::ExportDialog(const GisRequest& start, MessageBox& messages, QWidget* parent)
    : QDialog(parent), messages_(messages) {
  setWindowTitle(QStringLiteral("エクスポート（GIS・CAD）"));
  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("format"));
  // Each entry carries its GisFormat as an int, which request casts back. A start format not in
  // the list falls to the first entry, because std::max turns findData's -1 into 0.
  for (const ExportFormat& f : kExportFormats) {
    format_->addItem(QString::fromUtf8(f.caption), static_cast<int>(f.format));
  }
  format_->setCurrentIndex(std::max(0, format_->findData(static_cast<int>(start.format))));
  zone_ = new QComboBox(this);
  zone_->setObjectName(QStringLiteral("zone"));
  // Data 0 is the no-zone entry, which request turns into an unset zone. The zones from kMinZone
  // to kMaxZone follow, each with its numeral and number.
  zone_->addItem(QStringLiteral("指定しない（座標系なし）"), 0);
  for (int zone = kMinZone; zone <= kMaxZone; ++zone) {
    zone_->addItem(
        QStringLiteral("第%1系（%2）").arg(QString::fromUtf8(zone_numeral(zone))).arg(zone), zone);
  }
  zone_->setCurrentIndex(std::max(0, zone_->findData(start.zone.value_or(0))));
  zone_->setMaxVisibleItems(20);
  datum_ = new QComboBox(this);
  datum_->setObjectName(QStringLiteral("datum"));
  datum_->addItem(QStringLiteral("JGD2011（測地成果2011）"), static_cast<int>(Datum::kJgd2011));
  datum_->addItem(QStringLiteral("JGD2000（測地成果2000）"), static_cast<int>(Datum::kJgd2000));
  datum_->setCurrentIndex(start.datum == Datum::kJgd2000 ? 1 : 0);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("形式"), format_);
  form->addRow(QStringLiteral("平面直角座標系"), zone_);
  form->addRow(QStringLiteral("測地系"), datum_);
  hint_ = new QLabel(this);
  hint_->setWordWrap(true);
  hint_->setMinimumWidth(380);
  hint_->setStyleSheet(QStringLiteral("color:#555"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("書き出し先を選ぶ…"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(format_, &QComboBox::currentIndexChanged, this, &ExportDialog::update_hint);
  connect(zone_, &QComboBox::currentIndexChanged, this, &ExportDialog::update_hint);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(hint_);
  layout->addWidget(buttons);
  update_hint();
}

GisRequest ExportDialog::request() const {
  GisRequest request;
  request.format = static_cast<GisFormat>(format_->currentData().toInt());
  const int zone = zone_->currentData().toInt();
  if (zone != 0) request.zone = zone;
  request.datum = static_cast<Datum>(datum_->currentData().toInt());
  return request;
}

void ExportDialog::accept() {
  GisRequest probe = request();
  probe.path.assign(1, '-');  // the file is chosen next: only the format, zone and datum are judged
  // A problem shows the export's message and returns before QDialog::accept, so the dialog stays
  // open with its settings.
  if (const auto problem = gis_request_problem(probe)) {
    messages_.show(*problem);
    return;
  }
  QDialog::accept();
}

void ExportDialog::update_hint() {
  const GisRequest r = request();
  QString hint =
      QStringLiteral("表示している画地すべてと、その測量データのすべての点を書き出します。");
  if (r.format == GisFormat::kShapefile) {
    hint += QStringLiteral(
        "シェープファイルは、次に名前を付けるフォルダーに画地（parcels）と"
        "点（points）のファイル一式を作ります。");
  } else if (r.format == GisFormat::kGeoJson) {
    hint += QStringLiteral("GeoJSON は世界測地系の経緯度に変換するため、系の指定が要ります。");
  } else if (r.format == GisFormat::kDxf) {
    hint += QStringLiteral("DXF は座標系を記録せず、平面直角座標（メートル）のまま書きます。");
  }
  // The datum can be changed only while a zone is chosen. update_hint runs at construction and on
  // format and zone changes, not on datum changes.
  datum_->setEnabled(r.zone.has_value());
  hint_->setText(hint);
}

}  // namespace kelvara::viewer
