#pragma once
// The registry map's layer on a QPainter, for the map painter: the sheets (図郭) and parcels
// (筆) under the survey, their labels where the survey's labels left room, and over everything
// a chosen map parcel and a comparison row's offsets as arrows. Sizes are millimetres on the
// device, as for the survey.
#include <QPainter>

#include "viewer/map_layer.h"
#include "viewer/qt/label_space.h"
#include "viewer/qt/layer_painter.h"
#include "viewer/qt/map_painter.h"

namespace kelvara::viewer {

class MapLayerPainter final : public LayerPainter {
 public:
  explicit MapLayerPainter(const MapLayer& layer) : layer_(layer) {}

  // Sheets' frames, parcels' outlines and boundary points, as the options' layers ask.
  void paint_shapes(QPainter& painter, const MapTransform& view, const MapOptions& options,
                    MapStats& stats) override;
  // The lots (地番) inside their parcels and each sheet's number and scale.
  void paint_labels(QPainter& painter, const MapTransform& view, const MapOptions& options,
                    LabelSpace& space, MapStats& stats) override;
  // The chosen map parcel and the offsets with their legend.
  void paint_selection(QPainter& painter, const MapTransform& view,
                       const MapOptions& options) override;

 private:
  const MapLayer& layer_;
};

}  // namespace kelvara::viewer
