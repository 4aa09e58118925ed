#pragma once
// A layer of the map on a QPainter, and what every layer of polygons draws alike. The map
// painter keeps a list of layers, the lowest first (the registry map, then the survey): their
// shapes are painted in that order, each over the one before. Labels and highlights go the other
// way, the uppermost layer's first: its labels take their room before those of the layers under
// it, and a lower layer's highlight (dashed) is seen over the upper one's where both outline the
// same ground. A layer painter is made for one paint.
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>

#include "viewer/polygon_layer.h"
#include "viewer/qt/label_space.h"
#include "viewer/qt/map_painter.h"

namespace kelvara::viewer {

class LayerPainter {
 public:
  virtual ~LayerPainter() = default;
  // Outlines, fills and marks within the view.
  virtual void paint_shapes(QPainter& painter, const MapTransform& view, const MapOptions& options,
                            MapStats& stats) = 0;
  // Labels where the layers above left room.
  virtual void paint_labels(QPainter& painter, const MapTransform& view, const MapOptions& options,
                            LabelSpace& space, MapStats& stats) = 0;
  // What is chosen in the layer, over every layer's shapes.
  virtual void paint_selection(QPainter& painter, const MapTransform& view,
                               const MapOptions& options) = 0;
};

// Ring r of a layer in device coordinates.
void ring_polygon(const PolygonRings& rings, std::size_t r, const MapTransform& view,
                  QPolygonF& polygon);
// A polygon's rings as one path, its holes left open.
QPainterPath polygon_path(const PolygonRings& rings, const PolygonShape& shape,
                          const MapTransform& view);

struct PolygonsPainted {
  int outlines = 0;
  int dots = 0;
};

// The polygons ids of a layer in view with the painter's pen and brush: outline(i) draws polygon
// i; one smaller than a dot on the device becomes a dot of dot_colour instead, so that the layer
// never vanishes when zoomed out.
PolygonsPainted paint_polygons(QPainter& painter, const MapTransform& view, const MapStyle& style,
                               const ShapeOf& shape, std::span<const std::int32_t> ids,
                               const QColor& dot_colour,
                               const std::function<void(std::size_t)>& outline);

// Marks of points kept apart on the device: a mark closer than the spacing to one drawn already
// is left out. Where points crowd (a boundary walked in short steps, a survey seen whole) the
// marks would cover the lines in a blot; thinned, the lines show between them. The points stay
// where they are: a closer view draws every mark again, and a chosen parcel's points are drawn
// with its highlight whatever the zoom.
class MarkSpacing {
 public:
  // The smallest distance between two marks' centres, in device units.
  explicit MarkSpacing(double spacing);
  // Takes the place for a mark when no mark taken before is closer than the spacing.
  bool take(const QPointF& at);

 private:
  std::int64_t cell(double v) const;
  double spacing_;
  double cell_;  // a cell's diagonal is the spacing: a cell holds one mark at the most
  std::unordered_map<std::int64_t, QPointF> taken_;
};

// Where a polygon's label of w x h device units goes, centred on its label point: nothing when
// the room around that point does not hold it (the label waits for a closer view).
std::optional<QRectF> polygon_label_box(const PolygonShape& shape, const MapTransform& view,
                                        double w, double h);

}  // namespace kelvara::viewer
