#include "viewer/qt/map_layer_painter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace kelvara::viewer {
namespace {

constexpr int kMaxMapLabels = 4000;
constexpr double kMapLotFontPt = 8;
constexpr double kSheetFontPt = 8;

// A line from a to b with a head at b.
void arrow(QPainter& painter, const QPointF& a, const QPointF& b, double head) {
  painter.drawLine(a, b);
  const QPointF d = b - a;
  const double length = std::hypot(d.x(), d.y());
  if (length < 1e-9) return;
  const QPointF u = d / length;
  const QPointF n(-u.y(), u.x());
  const double h = std::min(head, length * 0.6);
  painter.drawPolygon(QPolygonF({b, b - u * h + n * h * 0.45, b - u * h - n * h * 0.45}));
}

}  // namespace

void MapLayerPainter::paint_shapes(QPainter& painter, const MapTransform& view,
                                   const MapOptions& options, MapStats& stats) {
  const MapStyle style = MapStyle::for_device(*painter.device());
  const Bounds visible = view.visible();
  painter.save();
  if (options.map_sheets) {
    QPen pen(MapStyle::sheet_line(), std::max(style.mm(0.25), 1.0), Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const MapSheetShape& sheet : layer_.sheets) {
      if (!sheet.bounds.meets(visible)) continue;
      QPolygonF frame;
      for (const geometry::Point& c : sheet.corners) frame << view.to_device(c);
      painter.drawPolygon(frame);
      ++stats.map_sheets;
    }
  }
  if (options.map_parcels) {
    const std::vector<std::int32_t> parcels = layer_.parcels_in(visible);
    painter.setRenderHint(QPainter::Antialiasing, MapStyle::smooth_outlines(parcels.size()));
    painter.setPen(style.outline(MapStyle::map_line(), 0.25, 1.0, parcels.size()));
    painter.setBrush(MapStyle::map_fill());
    stats.map_parcels +=
        paint_polygons(
            painter, view, style,
            [this](std::size_t i) -> const PolygonShape& { return layer_.parcels[i]; }, parcels,
            MapStyle::map_line(),
            [&](std::size_t i) { painter.drawPath(polygon_path(layer_, layer_.parcels[i], view)); })
            .outlines;
  }
  if (options.map_points) {
    const std::vector<std::int32_t> points = layer_.points_in(visible);
    // Marks when each has room to be told apart, as for the survey's points.
    if (points.size() <= MapPainter::point_room(view, style, MapPainter::kMarkRoomMm2)) {
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setPen(QPen(MapStyle::map_line(), std::max(style.mm(0.2), 1.0)));
      painter.setBrush(Qt::white);
      const double r = std::max(style.mm(0.6), 2.5);
      // Thinned where they crowd, as the survey's are: a square's side and a little more apart.
      MarkSpacing spacing(2 * r + style.mm(0.3));
      for (const std::int32_t i : points) {
        const QPointF at = view.to_device(layer_.points[static_cast<std::size_t>(i)].at);
        if (!spacing.take(at)) continue;
        painter.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
        ++stats.map_points;
      }
    }
  }
  painter.restore();
}

void MapLayerPainter::paint_labels(QPainter& painter, const MapTransform& view,
                                   const MapOptions& options, LabelSpace& space, MapStats& stats) {
  const Bounds visible = view.visible();
  painter.save();
  if (options.map_sheets) {
    // Inside the frame's upper left corner (the north-west), where a sheet prints its number;
    // along its edges, as a sheet may be turned against the grid.
    const QFont font = map_font(kSheetFontPt, true);
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(MapStyle::sheet_text());
    const double gap = MapStyle::for_device(*painter.device()).mm(1);
    for (const MapSheetShape& sheet : layer_.sheets) {
      if (!sheet.bounds.meets(visible) || sheet.label.empty()) continue;
      const QString text = QString::fromStdString(sheet.label);
      const QPointF lower_left = view.to_device(sheet.corners[0]);
      const QPointF upper_left = view.to_device(sheet.corners[1]);
      const QPointF upper_right = view.to_device(sheet.corners[2]);
      const QPointF across = upper_right - upper_left;
      const QPointF down = lower_left - upper_left;
      const double width = std::hypot(across.x(), across.y());
      const double height = std::hypot(down.x(), down.y());
      const double w = metrics.horizontalAdvance(text);
      const double h = metrics.height();
      if (width < w + 4 * gap || height < 3 * h) continue;
      const QPointF centre =
          upper_left + across * ((w / 2 + gap) / width) + down * ((h / 2 + gap) / height);
      const QRectF r(centre.x() - w / 2, centre.y() - h / 2, w, h);
      if (!space.take(r)) continue;
      // On a pale ground of its own, so that it reads over the parcels' lines and points.
      painter.fillRect(r.adjusted(-2, 0, 2, 0), QColor(255, 255, 255, 215));
      painter.drawText(QPointF(r.left(), r.top() + metrics.ascent()), text);
    }
  }
  if (options.map_lots && options.map_parcels) {
    const QFont font = map_font(kMapLotFontPt);
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(MapStyle::map_text());
    for (const std::int32_t i : layer_.parcels_in(visible)) {
      if (stats.map_lots >= kMaxMapLabels) break;
      const MapParcelShape& p = layer_.parcels[static_cast<std::size_t>(i)];
      if (p.pseudo || p.lot.empty()) continue;
      // As for the survey's lots: the label fits the room around its point or waits for a
      // closer view.
      const double h = metrics.height();
      const QString text = QString::fromStdString(p.lot);
      const auto box = polygon_label_box(p, view, metrics.horizontalAdvance(text), h);
      if (!box) continue;
      const double room = p.label_room * view.scale();
      // The survey's label of the same lot usually stands at the same place: the map's goes
      // just below it (or above) where the parcel has room for both.
      for (const double shift : {0.0, 1.1 * h, -1.1 * h}) {
        if (shift != 0 && 2 * room < 3.4 * h) break;
        const QRectF r = box->translated(0, shift);
        if (!space.take(r)) continue;
        painter.drawText(QPointF(r.left(), r.top() + metrics.ascent()), text);
        ++stats.map_lots;
        break;
      }
    }
  }
  painter.restore();
}

void MapLayerPainter::paint_selection(QPainter& painter, const MapTransform& view,
                                      const MapOptions& options) {
  const MapStyle style = MapStyle::for_device(*painter.device());
  painter.save();
  painter.setClipRect(view.rect());
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (options.map_parcels && options.selected_map_parcel &&
      *options.selected_map_parcel < layer_.parcels.size()) {
    const MapParcelShape& p = layer_.parcels[*options.selected_map_parcel];
    if (p.drawable) {
      // Dashed, so that the survey's highlighted outline shows where the two run together.
      QPen pen(MapStyle::map_selected(), std::max(style.mm(0.7), 2.5), Qt::DashLine);
      pen.setJoinStyle(Qt::RoundJoin);
      painter.setPen(pen);
      // Filled only on its own: over the survey's highlight a second tint would muddy both.
      QColor fill = MapStyle::map_selected();
      fill.setAlpha(40);
      const bool survey_highlighted = options.survey && options.selected_parcel.has_value();
      painter.setBrush(survey_highlighted ? QBrush(Qt::NoBrush) : QBrush(fill));
      painter.drawPath(polygon_path(layer_, p, view));
    }
  }
  if (!options.offsets.empty()) {
    const double head = std::max(style.mm(2), 8.0);
    QPen pen(MapStyle::offset_arrow(), std::max(style.mm(0.45), 1.8));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(MapStyle::offset_arrow());
    for (const auto& [from, to] : options.offsets) {
      const geometry::Point end{from.north + (to.north - from.north) * options.exaggeration,
                                from.east + (to.east - from.east) * options.exaggeration};
      arrow(painter, view.to_device(from), view.to_device(end), head);
    }
    // The legend says how much longer the arrows are drawn than the offsets are.
    const QString text = QStringLiteral("較差の矢印（測量の点 → 地図の筆界点）：%1 倍に拡大")
                             .arg(QString::number(options.exaggeration, 'g', 6));
    const QFont font = map_font(9, true);
    const QFontMetricsF metrics(font, painter.device());
    QRectF box = metrics.boundingRect(text).adjusted(-6, -3, 6, 3);
    box.moveTopLeft(view.rect().topLeft() + QPointF(style.mm(3), style.mm(3)));
    painter.setPen(QPen(MapStyle::offset_arrow(), 1));
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRoundedRect(box, 3, 3);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text);
  }
  painter.restore();
}

}  // namespace kelvara::viewer
