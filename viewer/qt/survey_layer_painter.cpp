/*
 * Draws the survey layer in three passes run in order for one view. paint_shapes asks the spatial
 * index for the parcels and points in view and draws them. It leaves parcels_, points_,
 * points_in_view_ and marks_ behind, and paint_labels reads that state to place lot labels and
 * point names through the shared LabelSpace. So paint_labels must follow paint_shapes for the same
 * view. paint_selection draws the chosen parcels and point on top and does not depend on that
 * state. Counts of what was drawn go into MapStats.
 */
#include "viewer/qt/survey_layer_painter.h"

#include <QFontMetricsF>
#include <QPen>
#include <algorithm>

namespace kelvara::viewer {
namespace {

// Level of detail: beyond these counts in view, the finer layers wait for a closer view.
constexpr int kMaxLotLabels = 4000;
constexpr double kLotFontPt = 9;
constexpr double kPointFontPt = 6.5;
// Marks closer than this on the device thin out: a mark is 0.9 mm across, a cross 1.3 mm.
constexpr double kMarkSpacingMm = 1.5;

}  // namespace

void SurveyLayerPainter::paint_shapes(QPainter& painter, const MapTransform& view,
                                      const MapOptions& options, MapStats& stats) {
  const MapStyle style = MapStyle::for_device(*painter.device());
  const Bounds visible = view.visible();
  // With the survey off, parcels_ is emptied so that paint_labels finds nothing left over from an
  // earlier view.
  parcels_ = options.survey ? index_.parcels_in(visible) : std::vector<std::int32_t>{};
  painter.setRenderHint(QPainter::Antialiasing, MapStyle::smooth_outlines(parcels_.size()));

  // Parcels: light fill and outline; those too small to see become dots.
  painter.setPen(style.outline(MapStyle::parcel_line(), 0.18, 0.8, parcels_.size()));
  // Over the registry map the fill lets the map's outlines show through.
  QColor fill = MapStyle::parcel_fill();
  // An alpha of 120 out of 255 leaves the parcel fill a little over half transparent.
  if (over_map_) fill.setAlpha(120);
  painter.setBrush(fill);
  QPolygonF polygon;
  // The callback reuses one QPolygonF, refilled by ring_polygon from the parcel's first ring,
  // rather than building a new one per parcel; the outline and dot counts come back in painted.
  const PolygonsPainted painted = paint_polygons(
      painter, view, style,
      [this](std::size_t i) -> const PolygonShape& { return model_.parcels[i]; }, parcels_,
      MapStyle::parcel_line(),
      [&](std::size_t i) {
        ring_polygon(model_, model_.parcels[i].first_ring, view, polygon);
        painter.drawPolygon(polygon);
      });
  stats.parcels = painted.outlines;
  stats.parcel_dots = painted.dots;

  // Points: marks when few enough are in view to tell apart.
  points_ = options.survey ? index_.points_in(visible) : std::vector<std::int32_t>{};
  // Hidden other points are removed before the count below, so the level-of-detail test counts
  // only boundary points that could be drawn.
  if (!options.other_points) {
    std::erase_if(points_, [&](std::int32_t i) {
      return !model_.points[static_cast<std::size_t>(i)].boundary;
    });
  }
  points_in_view_ = points_.size();
  // Marks are drawn only when the count in view fits point_room for kMarkRoomMm2; otherwise marks_
  // stays false, and that also keeps paint_labels from drawing any point names.
  marks_ = points_.size() <= MapPainter::point_room(view, style, MapPainter::kMarkRoomMm2);
  if (marks_) {
    const double r = style.mm(0.45);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A point that spacing.take refuses is erased from points_, so names later go only to marks
    // actually drawn; points_in_view_ still holds the count from before this thinning.
    MarkSpacing spacing(style.mm(kMarkSpacingMm));
    // Only the points marked keep their place for a name.
    std::erase_if(points_, [&](std::int32_t i) {
      return !spacing.take(view.to_device(model_.points[static_cast<std::size_t>(i)].at));
    });
    for (const std::int32_t i : points_) {
      const PointMark& p = model_.points[static_cast<std::size_t>(i)];
      const QPointF at = view.to_device(p.at);
      // With r at 0.45 mm a boundary point is a 0.9 mm filled dot; any other point is a cross
      // whose arms reach 1.4 × r = 0.63 mm each way, with a pen of at least 0.8 device units.
      if (p.boundary) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(MapStyle::boundary_point());
        painter.drawEllipse(at, r, r);
      } else {
        painter.setPen(QPen(MapStyle::other_point(), std::max(style.mm(0.15), 0.8)));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(at - QPointF(r * 1.4, 0), at + QPointF(r * 1.4, 0));
        painter.drawLine(at - QPointF(0, r * 1.4), at + QPointF(0, r * 1.4));
      }
    }
    // point_marks is set only when marks were drawn, and then equals the points left after
    // spacing.
    stats.point_marks = static_cast<int>(points_.size());
  }
}

void SurveyLayerPainter::paint_labels(QPainter& painter, const MapTransform& view,
                                      const MapOptions& options, LabelSpace& space,
                                      MapStats& stats) {
  const MapStyle style = MapStyle::for_device(*painter.device());
  // Lot labels first, then point names where room is left.
  if (options.lot_labels && options.survey) {
    const QFont font = map_font(kLotFontPt);
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(MapStyle::lot_text());
    for (const std::int32_t i : parcels_) {
      // The cap is read from stats.lot_labels, so it counts labels already in stats when this pass
      // starts.
      if (stats.lot_labels >= kMaxLotLabels) break;
      const ParcelShape& parcel = model_.parcels[static_cast<std::size_t>(i)];
      if (parcel.label.empty()) continue;
      const QString text = QString::fromStdString(parcel.label);
      const auto r =
          polygon_label_box(parcel, view, metrics.horizontalAdvance(text), metrics.height());
      // A parcel gets no label when polygon_label_box finds no box of the text's size or
      // LabelSpace refuses that box.
      if (!r || !space.take(*r)) continue;
      // drawText places text by its baseline, so the box's top is moved down by the font's ascent.
      painter.drawText(QPointF(r->left(), r->top() + metrics.ascent()), text);
      ++stats.lot_labels;
    }
  }
  // Names need the marks drawn and the count in view, taken before spacing, to fit the stricter
  // room of kNameRoomMm2.
  if ((options.point_names || options.point_numbers) && marks_ &&
      points_in_view_ <= MapPainter::point_room(view, style, MapPainter::kNameRoomMm2)) {
    const QFont font = map_font(kPointFontPt);
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    painter.setPen(MapStyle::point_text());
    const double gap = style.mm(0.7);
    for (const std::int32_t i : points_) {
      const PointMark& p = model_.points[static_cast<std::size_t>(i)];
      const QString text = point_label(p, options.point_names, options.point_numbers);
      if (text.isEmpty()) continue;
      const QPointF at = view.to_device(p.at);
      const double w = metrics.horizontalAdvance(text);
      const double h = metrics.height();
      // Up and right of the mark, else down and right, else to the left.
      for (const QPointF corner :
           {QPointF(at.x() + gap, at.y() - gap - h), QPointF(at.x() + gap, at.y() + gap),
            QPointF(at.x() - gap - w, at.y() - gap - h)}) {
        const QRectF r(corner, QSizeF(w, h));
        if (!space.take(r)) continue;
        painter.drawText(QPointF(r.left(), r.top() + metrics.ascent()), text);
        ++stats.point_labels;
        break;
      }
    }
  }
}

void SurveyLayerPainter::paint_selection(QPainter& painter, const MapTransform& view,
                                         const MapOptions& options) {
  const MapStyle style = MapStyle::for_device(*painter.device());
  // save and restore keep the clip rect and antialiasing from reaching whatever is painted after
  // the selection.
  painter.save();
  painter.setClipRect(view.rect());
  painter.setRenderHint(QPainter::Antialiasing, true);
  std::vector<std::size_t> parcels = options.also_selected;
  if (options.selected_parcel) parcels.push_back(*options.selected_parcel);  // drawn on top
  if (!options.survey) parcels.clear();
  QPolygonF polygon;
  for (const std::size_t parcel : parcels) {
    // Selected indices past the model's end or of parcels that are not drawable are skipped.
    if (parcel >= model_.parcels.size() || !model_.parcels[parcel].drawable) continue;
    ring_polygon(model_, model_.parcels[parcel].first_ring, view, polygon);
    // The outline is 0.6 mm or 2 device units, whichever is wider.
    QPen pen(MapStyle::selected_line(), std::max(style.mm(0.6), 2.0));
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(MapStyle::selected_fill());
    painter.drawPolygon(polygon);
    // Its boundary points stand out on the highlight.
    const double r = std::max(style.mm(0.6), 3.0);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(MapStyle::selected_line());
    // Each vertex of the selected ring gets a dot with a radius of 0.6 mm or 3 device units,
    // whichever is larger.
    for (const QPointF& p : polygon) painter.drawEllipse(p, r, r);
  }
  if (options.selected_point && *options.selected_point < model_.points.size() &&
      model_.points[*options.selected_point].drawable) {
    const QPointF at = view.to_device(model_.points[*options.selected_point].at);
    // The ring around the selected point has a radius of 1.6 mm or 7 device units, whichever is
    // larger.
    const double r = std::max(style.mm(1.6), 7.0);
    painter.setPen(QPen(MapStyle::selected_line(), std::max(style.mm(0.5), 2.0)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at, r, r);
  }
  painter.restore();
}

}  // namespace kelvara::viewer
