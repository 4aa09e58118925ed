#include "viewer/qt/map_view_transform.h"

#include <algorithm>

namespace kelvara::viewer {

MapTransform MapTransform::fit(const Bounds& bounds, const QRectF& device_rect, double margin) {
  if (bounds.empty()) return MapTransform(device_rect, MapPoint{}, 1.0);
  const double w = std::max(device_rect.width() - 2 * margin, 1.0);
  const double h = std::max(device_rect.height() - 2 * margin, 1.0);
  double scale = 0;
  if (bounds.width() > 0 || bounds.height() > 0) {
    scale = std::min(bounds.width() > 0 ? w / bounds.width() : 1e300,
                     bounds.height() > 0 ? h / bounds.height() : 1e300);
  } else {
    scale = std::min(w, h) / 20.0;  // a single point: show 20 m around it
  }
  scale = std::clamp(scale, kMinScale, kMaxScale);
  return MapTransform(device_rect, map_point(bounds.centre()), scale);
}

Bounds MapTransform::visible() const {
  Bounds box;
  box.add(survey_point(to_map(rect_.topLeft())));
  box.add(survey_point(to_map(rect_.bottomRight())));
  return box;
}

MapTransform MapTransform::zoomed(double factor, const QPointF& anchor) const {
  const double scale = std::clamp(scale_ * factor, kMinScale, kMaxScale);
  const MapPoint fixed = to_map(anchor);
  // Choose the centre so that `fixed` lands on `anchor` again at the new scale.
  const MapPoint centre{fixed.x + (anchor.y() - rect_.center().y()) / scale,
                        fixed.y - (anchor.x() - rect_.center().x()) / scale};
  return MapTransform(rect_, centre, scale);
}

MapTransform MapTransform::panned(const QPointF& device_delta) const {
  const MapPoint centre{centre_.x + device_delta.y() / scale_,
                        centre_.y - device_delta.x() / scale_};
  return MapTransform(rect_, centre, scale_);
}

}  // namespace kelvara::viewer
