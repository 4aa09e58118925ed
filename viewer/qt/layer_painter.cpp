#include "viewer/qt/layer_painter.h"

#include <QPen>
#include <algorithm>
#include <cmath>

namespace kelvara::viewer {
namespace {

constexpr double kDotMm = 0.4;  // a polygon smaller than this on the device is a dot

}  // namespace

void ring_polygon(const PolygonRings& rings, std::size_t r, const MapTransform& view,
                  QPolygonF& polygon) {
  const std::span<const geometry::Point> ring = rings.ring(r);
  polygon.resize(static_cast<qsizetype>(ring.size()));
  for (std::size_t i = 0; i < ring.size(); ++i) {
    polygon[static_cast<qsizetype>(i)] = view.to_device(ring[i]);
  }
}

QPainterPath polygon_path(const PolygonRings& rings, const PolygonShape& shape,
                          const MapTransform& view) {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);  // the holes stay open
  for (std::size_t r = shape.first_ring; r < shape.first_ring + shape.rings; ++r) {
    QPolygonF ring;
    for (const geometry::Point& at : rings.ring(r)) ring << view.to_device(at);
    if (!ring.isEmpty()) ring << ring.front();
    path.addPolygon(ring);
  }
  return path;
}

PolygonsPainted paint_polygons(QPainter& painter, const MapTransform& view, const MapStyle& style,
                               const ShapeOf& shape, std::span<const std::int32_t> ids,
                               const QColor& dot_colour,
                               const std::function<void(std::size_t)>& outline) {
  PolygonsPainted painted;
  const double dot = style.mm(kDotMm);
  QPolygonF dots;
  for (const std::int32_t i : ids) {
    const auto k = static_cast<std::size_t>(i);
    const QRectF box = device_box(shape(k).bounds, view);
    if (box.width() < dot && box.height() < dot) {
      dots.push_back(box.center());
      continue;
    }
    outline(k);
    ++painted.outlines;
  }
  if (!dots.isEmpty()) {
    painter.setPen(QPen(dot_colour, std::max(dot, 1.0)));
    painter.drawPoints(dots);
    painted.dots = static_cast<int>(dots.size());
  }
  return painted;
}

MarkSpacing::MarkSpacing(double spacing)
    : spacing_(std::max(spacing, 1.0)), cell_(spacing_ / std::sqrt(2.0)) {}

std::int64_t MarkSpacing::cell(double v) const {
  return static_cast<std::int64_t>(std::floor(v / cell_));
}

bool MarkSpacing::take(const QPointF& at) {
  const std::int64_t x = cell(at.x());
  const std::int64_t y = cell(at.y());
  // Cells are keyed by their column in the high half and their row in the low half; a view
  // spans a few thousand of them either way.
  const auto key = [](std::int64_t column, std::int64_t row) {
    return column * (std::int64_t{1} << 32) + row;
  };
  // A mark closer than the spacing lies at most two cells away.
  for (std::int64_t dy = -2; dy <= 2; ++dy) {
    for (std::int64_t dx = -2; dx <= 2; ++dx) {
      const auto other = taken_.find(key(x + dx, y + dy));
      if (other == taken_.end()) continue;
      const QPointF d = other->second - at;
      if (d.x() * d.x() + d.y() * d.y() < spacing_ * spacing_) return false;
    }
  }
  taken_.emplace(key(x, y), at);
  return true;
}

std::optional<QRectF> polygon_label_box(const PolygonShape& shape, const MapTransform& view,
                                        double w, double h) {
  // The label must fit the room around its point: the circle that touches the nearest edge
  // holds its height, and its width may reach a little beyond the circle.
  if (!label_fits(w, h, shape.label_room * view.scale(), device_box(shape.bounds, view)))
    return std::nullopt;
  const QPointF at = view.to_device(shape.label_at);
  return QRectF(at.x() - w / 2, at.y() - h / 2, w, h);
}

}  // namespace kelvara::viewer
