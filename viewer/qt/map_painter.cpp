/*
 * Draws the survey and the registry map under it onto any QPainter, with sizes given in
 * millimetres and turned into device units through MapStyle's resolution. MapPainter builds a list
 * of layer painters: the map layer first when one is loaded, and the survey always. paint runs
 * every layer's shapes from the bottom up, then every layer's labels from the top down, through
 * one shared LabelSpace. The selection, markers, measurement, scale bar and north arrow are
 * separate calls that draw over what is already on the device.
 */
#include "viewer/qt/map_painter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "viewer/qt/label_space.h"
#include "viewer/qt/map_layer_painter.h"
#include "viewer/qt/survey_layer_painter.h"

namespace kelvara::viewer {
namespace {

constexpr int kNameChars = 24;  // a longer point name is cut, with an ellipsis

}  // namespace

// Hinting is turned off so glyph shapes follow their outlines at every resolution, on screen and
// at print resolution alike.
QFont map_font(double points, bool bold) {
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

MapStyle MapStyle::for_device(const QPaintDevice& device) {
  MapStyle style;
  // Logical DPI divided by 25.4 mm per inch: at 96 dpi one millimetre is about 3.78 device units.
  // Only the horizontal DPI is read, and it serves both axes.
  style.per_mm = device.logicalDpiX() / 25.4;
  return style;
}

QPen MapStyle::outline(QColor colour, double width_mm, double least_width,
                       std::size_t in_view) const {
  constexpr std::size_t kPaleOutlines = 3000;  // more outlines than this are drawn paler
  // Above 3000 outlines in view, the colour gets alpha 110 of 255 whatever alpha it had. The width
  // never drops below least_width device units, so a thin line still shows on a low-resolution
  // device.
  if (in_view > kPaleOutlines) colour.setAlpha(110);
  QPen line(colour, std::max(mm(width_mm), least_width));
  line.setJoinStyle(Qt::MiterJoin);
  return line;
}

QColor MapStyle::severity(Severity s) {
  switch (s) {
    case Severity::kError:
      return {220, 20, 20};
    case Severity::kWarning:
      return {235, 130, 0};
    case Severity::kNote:
      break;
  }
  // Notes, and any value outside the three cases, fall through to the blue.
  return {40, 110, 200};
}

QString severity_mark(Severity s) {
  switch (s) {
    case Severity::kError:
      return QStringLiteral("✖ ");
    case Severity::kWarning:
      return QStringLiteral("▲ ");
    case Severity::kNote:
      break;
  }
  return QStringLiteral("● ");
}

QString point_label(const PointMark& point, bool with_name, bool with_number) {
  QString name;
  if (with_name) {
    // Blanks at the ends and control characters are dropped before the length check, so they never
    // use up any of the 24 characters.
    name = QString::fromStdString(point.name).trimmed();
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    // A name over 24 characters keeps its first 23 and gains an ellipsis, so the cut label is
    // exactly 24 characters long.
    if (name.size() > kNameChars) name = name.left(kNameChars - 1) + QChar(0x2026);
  }
  if (!with_number) return name;
  const QString number = QString::number(point.number);
  // An empty or unrequested name leaves the bare number, with no trailing space.
  return name.isEmpty() ? number : number + QLatin1Char(' ') + name;
}

std::size_t MapPainter::point_room(const MapTransform& view, const MapStyle& style, double mm2) {
  // The visible area in square millimetres is divided by the room each point needs. An 800 × 600
  // unit view at 96 dpi is about 33,600 mm², which is room for about 1,344 marks at 25 mm² each.
  // The result is capped at kMaxPointMarks, and a negative area counts as zero.
  const double area_mm2 =
      view.rect().width() * view.rect().height() / (style.per_mm * style.per_mm);
  return std::min(kMaxPointMarks, static_cast<std::size_t>(std::max(area_mm2 / mm2, 0.0)));
}

bool MapPainter::shows_point_marks(const MapTransform& view, const QPaintDevice& device) const {
  // Marks show only when the points the index finds in the visible box number no more than the
  // room for marks at 25 mm² each.
  return index_.points_in(view.visible()).size() <=
         point_room(view, MapStyle::for_device(device), kMarkRoomMm2);
}

std::vector<std::unique_ptr<LayerPainter>> MapPainter::layers() const {
  std::vector<std::unique_ptr<LayerPainter>> layers;
  // The map layer joins only when a layer is set and reports itself loaded. The survey layer is
  // always last, so it is drawn over the map, and it is told whether a map lies beneath it.
  const bool with_map = layer_ != nullptr && layer_->loaded();
  if (with_map) layers.push_back(std::make_unique<MapLayerPainter>(*layer_));
  layers.push_back(std::make_unique<SurveyLayerPainter>(model_, index_, with_map));
  return layers;
}

MapStats MapPainter::paint(QPainter& painter, const MapTransform& view,
                           const MapOptions& options) const {
  MapStats stats;
  const MapStyle style = MapStyle::for_device(*painter.device());
  // Save, clip and restore keep the caller's painter state and stop every layer from drawing past
  // the transform's rectangle.
  painter.save();
  painter.setClipRect(view.rect());
  painter.fillRect(view.rect(), MapStyle::background());
  const std::vector<std::unique_ptr<LayerPainter>> layers = this->layers();
  // Shapes go bottom up so the survey covers the map. The same stats object is passed to every
  // layer for its counts.
  for (const auto& layer : layers) layer->paint_shapes(painter, view, options, stats);
  // One LabelSpace is shared by all layers. Walking them in reverse gives the survey's labels
  // first claim, so the map's lots and sheet numbers go only where room is left.
  LabelSpace space(view.rect(), style.mm(12));
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
    (*layer)->paint_labels(painter, view, options, space, stats);
  painter.restore();
  return stats;
}

void MapPainter::paint_selection(QPainter& painter, const MapTransform& view,
                                 const MapOptions& options) const {
  // Reverse order draws the survey's selection first and the map layer's chosen parcel and offset
  // arrows over it. No clip or painter state is set here.
  const std::vector<std::unique_ptr<LayerPainter>> layers = this->layers();
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
    (*layer)->paint_selection(painter, view, options);
}

void MapPainter::paint_markers(QPainter& painter, const MapTransform& view,
                               std::span<const MapMarker> markers) const {
  const MapStyle style = MapStyle::for_device(*painter.device());
  painter.save();
  painter.setClipRect(view.rect());
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  // The ring's radius is 2.5 mm but at least 10 device units, so it stays findable on a
  // low-resolution screen.
  const double r = std::max(style.mm(2.5), 10.0);
  const Bounds visible = view.visible();
  for (const MapMarker& marker : markers) {
    // Markers outside the visible survey box are skipped before conversion.
    if (!visible.contains(marker.at)) continue;
    const QPointF at = view.to_device(marker.at);
    // A white halo keeps the ring apart from a highlighted parcel's outline beneath it.
    const double width = std::max(style.mm(0.6), 2.5);
    // Each marker is drawn twice: first a white stroke 2.2 times as wide, then the severity colour
    // over it. The shape is a ring with a short tail running down-right from 0.7 r to 1.4 r along
    // both axes.
    for (const auto& [colour, w] : {std::pair{QColor(Qt::white), width * 2.2},
                                    std::pair{MapStyle::severity(marker.severity), width}}) {
      painter.setPen(QPen(colour, w, Qt::SolidLine, Qt::RoundCap));
      painter.drawEllipse(at, r, r);
      painter.drawLine(at + QPointF(r * 0.7, r * 0.7), at + QPointF(r * 1.4, r * 1.4));
    }
  }
  painter.restore();
}

void MapPainter::paint_measure(QPainter& painter, const MapTransform& view,
                               const geometry::Point& from,
                               const std::optional<geometry::Point>& to, const QString& text) {
  const MapStyle style = MapStyle::for_device(*painter.device());
  painter.save();
  painter.setClipRect(view.rect());
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QPointF a = view.to_device(from);
  // The line is 0.5 mm wide but at least 2 units. The end rings are filled white, so the line does
  // not show through them.
  QPen pen(MapStyle::measure(), std::max(style.mm(0.5), 2.0));
  painter.setPen(pen);
  painter.setBrush(Qt::white);
  const double r = std::max(style.mm(0.8), 4.0);
  // With no second point, only the start ring is drawn.
  if (to) {
    const QPointF b = view.to_device(*to);
    // The joining line is dashed, then the pen goes back to solid for the end ring.
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(a, b);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    painter.drawEllipse(b, r, r);
    if (!text.isEmpty()) {
      const QFont font = map_font(9, true);
      const QFontMetricsF metrics(font, painter.device());
      const QPointF mid = (a + b) / 2;
      // The text box is the text's bounds padded 4 by 2 units. It is placed 8 units right of and
      // below the line's midpoint, on a nearly opaque white ground.
      QRectF box = metrics.boundingRect(text).adjusted(-4, -2, 4, 2);
      box.moveTopLeft(mid + QPointF(8, 8));
      painter.setPen(QPen(MapStyle::measure(), 1));
      painter.setBrush(QColor(255, 255, 255, 230));
      painter.drawRoundedRect(box, 3, 3);
      painter.setFont(font);
      painter.setPen(QColor(0, 80, 40));
      painter.drawText(box, Qt::AlignCenter, text);
    }
  }
  // The pen and brush are set again because the text box changed them. Drawing the start ring last
  // keeps it over the dashed line.
  painter.setPen(QPen(MapStyle::measure(), std::max(style.mm(0.5), 2.0)));
  painter.setBrush(Qt::white);
  painter.drawEllipse(a, r, r);
  painter.restore();
}

double MapPainter::nice_length(double target) {
  // Zero, negative, NaN and infinite targets give 1. Otherwise the result is the largest of 5, 2
  // and 1 times the power of ten at or below the target that does not exceed it: 37 gives 20, and
  // 0.3 gives 0.2.
  if (!(target > 0) || !std::isfinite(target)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(target)));
  for (const double step : {5.0, 2.0, 1.0}) {
    if (step * power <= target) return step * power;
  }
  return power;
}

void MapPainter::paint_scale_bar(QPainter& painter, const QPointF& left_bottom, double per_metre,
                                 double target_length, const MapStyle& style) {
  // The target device length becomes metres, is rounded down to a nice length and is turned back
  // into device units, so the bar never exceeds target_length. At 0.5 units per metre, a 113-unit
  // target gives 226 m, then 200 m, which is a 100-unit bar.
  const double metres = nice_length(target_length / per_metre);
  const double length = metres * per_metre;
  const int parts = 4;
  const double h = style.mm(1.2);
  painter.save();
  // Antialiasing is off so the edges of the alternating black and white quarters stay sharp.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::black, std::max(style.mm(0.15), 1.0)));
  for (int i = 0; i < parts; ++i) {
    const QRectF part(left_bottom.x() + length * i / parts, left_bottom.y() - h, length / parts, h);
    painter.setBrush(i % 2 == 0 ? QColor(Qt::black) : QColor(Qt::white));
    painter.drawRect(part);
  }
  const QFont font = map_font(7);
  const QFontMetricsF metrics(font, painter.device());
  painter.setFont(font);
  // Both labels sit 0.8 mm above the bar, each centred on its end of the bar by half its advance.
  const double baseline = left_bottom.y() - h - style.mm(0.8);
  painter.drawText(
      QPointF(left_bottom.x() - metrics.horizontalAdvance(QStringLiteral("0")) / 2, baseline),
      QStringLiteral("0"));
  // Lengths of 1000 m and over read in kilometres: 2000 gives 2 km.
  const QString end = (metres >= 1000 ? QString::number(metres / 1000) + QStringLiteral(" km")
                                      : QString::number(metres) + QStringLiteral(" m"));
  painter.drawText(QPointF(left_bottom.x() + length - metrics.horizontalAdvance(end) / 2, baseline),
                   end);
  painter.restore();
}

void MapPainter::paint_north_arrow(QPainter& painter, const QPointF& top_centre, double height) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The top 34% of the height holds the letter N, and the arrow fills the rest, 36% of the height
  // wide. The notch, 72% of the way from tip to base, makes the base concave. The left half is
  // filled black and the right half white.
  const double w = height * 0.36;
  const double letter = height * 0.34;
  const QPointF tip = top_centre + QPointF(0, letter);
  const QPointF base_left = tip + QPointF(-w / 2, height - letter);
  const QPointF base_right = tip + QPointF(w / 2, height - letter);
  const QPointF notch = tip + QPointF(0, (height - letter) * 0.72);
  painter.setPen(QPen(Qt::black, std::max(height / 60, 1.0)));
  painter.setBrush(Qt::black);
  painter.drawPolygon(QPolygonF({tip, notch, base_left}));
  painter.setBrush(Qt::white);
  painter.drawPolygon(QPolygonF({tip, base_right, notch}));
  QFont font = map_font(8, true);
  // setPixelSize overrides the 8-point size so the letter scales with the arrow: 90% of its box,
  // and never under one pixel.
  font.setPixelSize(std::max(1, static_cast<int>(letter * 0.9)));
  painter.setFont(font);
  painter.drawText(QRectF(top_centre.x() - letter, top_centre.y(), 2 * letter, letter),
                   Qt::AlignCenter, QStringLiteral("N"));
  painter.restore();
}

void MapPainter::paint_scale_and_north(QPainter& painter, const MapTransform& view) {
  const MapStyle style = MapStyle::for_device(*painter.device());
  const QRectF r = view.rect();
  // Each on a pale ground of its own, so that it reads over a dense survey; the lines under it
  // still show through.
  const QColor ground(255, 255, 255, 150);
  // The bar starts 6 mm in from the left and 5 mm up from the bottom, aiming at 30 mm. Its ground
  // reaches 3 mm left of it and 6 mm past the 30 mm, from 6 mm above its baseline to 2 mm below.
  const QPointF bar(r.left() + style.mm(6), r.bottom() - style.mm(5));
  const double bar_room = style.mm(30);
  painter.fillRect(
      QRectF(bar.x() - style.mm(3), bar.y() - style.mm(6), bar_room + style.mm(9), style.mm(8)),
      ground);
  // view.scale() is device units per metre, which is what per_metre expects.
  paint_scale_bar(painter, bar, view.scale(), bar_room, style);
  // The north box is 10 by 16 mm, 4 mm in from the right edge and 2 mm down. The 13 mm arrow
  // starts 1.5 mm below the box's top.
  const QRectF north(r.right() - style.mm(14), r.top() + style.mm(2), style.mm(10), style.mm(16));
  painter.fillRect(north, ground);
  paint_north_arrow(painter, QPointF(north.center().x(), north.top() + style.mm(1.5)),
                    style.mm(13));
}

}  // namespace kelvara::viewer
