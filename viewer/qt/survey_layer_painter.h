#pragma once
// The survey's layer on a QPainter: its parcels with their lot labels, its points with their
// names, and the chosen parcels and point over everything.
#include <cstdint>
#include <vector>

#include "viewer/drawing_model.h"
#include "viewer/qt/layer_painter.h"
#include "viewer/spatial_index.h"

namespace kelvara::viewer {

class SurveyLayerPainter final : public LayerPainter {
 public:
  // over_map: a layer lies under the survey, whose fill then lets it show through.
  SurveyLayerPainter(const DrawingModel& model, const SpatialIndex& index, bool over_map)
      : model_(model), index_(index), over_map_(over_map) {}

  void paint_shapes(QPainter& painter, const MapTransform& view, const MapOptions& options,
                    MapStats& stats) override;
  void paint_labels(QPainter& painter, const MapTransform& view, const MapOptions& options,
                    LabelSpace& space, MapStats& stats) override;
  void paint_selection(QPainter& painter, const MapTransform& view,
                       const MapOptions& options) override;

 private:
  const DrawingModel& model_;
  const SpatialIndex& index_;
  bool over_map_;
  // What the shapes found in view, for the labels.
  std::vector<std::int32_t> parcels_;
  std::vector<std::int32_t> points_;  // those marked, once the marks are drawn
  std::size_t points_in_view_ = 0;
  bool marks_ = false;
};

}  // namespace kelvara::viewer
