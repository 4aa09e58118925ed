/*
 * Gives the map's layers their check boxes, which also serve as the legend. Each toggle emits
 * changed, after which apply copies the five states into MapOptions. The four map layers stay
 * disabled until set_map_shown enables them, and box finds a check box by its caption.
 */
#include "viewer/desktop/layer_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "viewer/qt/map_painter.h"

namespace kelvara::viewer {
namespace {

// A small swatch of the layer's colour before its caption, so that the list doubles as the
// legend; a layer of points shows its mark (a white square in the colour's outline) instead.
QCheckBox* layer_box(const QString& caption, const QColor& colour, QWidget* parent,
                     bool point_mark = false) {
  // Every layer starts shown. The swatch is 14 px filled with the colour; a point layer instead
  // gets a transparent swatch with an 8 px white square outlined 2 px in the colour.
  auto* box = new QCheckBox(caption, parent);
  box->setChecked(true);
  QPixmap swatch(14, 14);
  swatch.fill(colour);
  if (point_mark) {
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(3, 3, 8, 8));
  }
  box->setIcon(QIcon(swatch));
  return box;
}

}  // namespace

LayerPanel::LayerPanel(QWidget* parent) : QDockWidget(QStringLiteral("レイヤー"), parent) {
  setObjectName(QStringLiteral("layers"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  survey_ = layer_box(QStringLiteral("測量"), MapStyle::parcel_line(), body);
  parcels_ = layer_box(QStringLiteral("地図の筆"), MapStyle::map_line(), body);
  lots_ = layer_box(QStringLiteral("地番"), MapStyle::map_text(), body);
  points_ = layer_box(QStringLiteral("筆界点"), MapStyle::map_line(), body, true);
  sheets_ = layer_box(QStringLiteral("図郭"), MapStyle::sheet_line(), body);
  layout->addWidget(survey_);
  auto* map = new QLabel(QStringLiteral("登記所備付地図"), body);
  map->setStyleSheet(QStringLiteral("color:#555"));
  layout->addWidget(map);
  // The map layers sit under a grey heading, indented 12 px.
  for (QCheckBox* b : {parcels_, lots_, points_, sheets_}) {
    b->setContentsMargins(12, 0, 0, 0);
    layout->addWidget(b);
  }
  layout->addStretch();
  for (QCheckBox* b : {survey_, parcels_, lots_, points_, sheets_})
    connect(b, &QCheckBox::toggled, this, &LayerPanel::changed);
  setWidget(body);
  // Map layers start disabled, before any map is shown.
  set_map_shown(false);
}

void LayerPanel::apply(MapOptions& options) const {
  options.survey = survey_->isChecked();
  options.map_parcels = parcels_->isChecked();
  options.map_lots = lots_->isChecked();
  options.map_points = points_->isChecked();
  options.map_sheets = sheets_->isChecked();
}

void LayerPanel::set_map_shown(bool shown) {
  for (QCheckBox* b : {parcels_, lots_, points_, sheets_}) b->setEnabled(shown);
}

// Matches the caption exactly and gives nullptr when no box has it.
QCheckBox* LayerPanel::box(const QString& caption) const {
  for (QCheckBox* b : {survey_, parcels_, lots_, points_, sheets_}) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

}  // namespace kelvara::viewer
