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
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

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

// Where a polygon's label of w x h device units goes, centred on its label point: nothing when
// the room around that point does not hold it (the label waits for a closer view).
std::optional<QRectF> polygon_label_box(const PolygonShape& shape, const MapTransform& view,
                                        double w, double h);

}  // namespace kelvara::viewer
