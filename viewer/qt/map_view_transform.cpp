/*
 * Builds and moves MapTransform views, each call returning a new transform. It fits a box to a
 * device rectangle, finds the survey box a view shows, zooms about a device point and pans by a
 * device offset. Two helpers measure survey boxes and lot labels on the device.
 */
#include "viewer/qt/map_view_transform.h"

#include <algorithm>

namespace kelvara::viewer {

MapTransform MapTransform::fit(const Bounds& bounds, const QRectF& device_rect, double margin) {
  // An empty box keeps scale 1 and centres on the default point.
  if (bounds.empty()) return MapTransform(device_rect, geometry::Point{}, 1.0);
  const double w = std::max(device_rect.width() - 2 * margin, 1.0);
  const double h = std::max(device_rect.height() - 2 * margin, 1.0);
  double scale = 0;
  // A box that is flat in one direction is fitted by the other direction alone. A single point
  // gets min(w, h)/20, so the shorter side spans 20 m. Every result is clamped to the allowed
  // scales.
  if (bounds.width() > 0 || bounds.height() > 0) {
    scale = std::min(bounds.width() > 0 ? w / bounds.width() : 1e300,
                     bounds.height() > 0 ? h / bounds.height() : 1e300);
  } else {
    scale = std::min(w, h) / 20.0;  // a single point: show 20 m around it
  }
  scale = std::clamp(scale, kMinScale, kMaxScale);
  return MapTransform(device_rect, bounds.centre(), scale);
}

Bounds MapTransform::visible() const {
  Bounds box;
  // Only two corners are added: with north up on the device, they are the north-west and
  // south-east corners, and Bounds grows to hold both.
  box.add(to_map(rect_.topLeft()));
  box.add(to_map(rect_.bottomRight()));
  return box;
}

MapTransform MapTransform::zoomed(double factor, const QPointF& anchor) const {
  const double scale = std::clamp(scale_ * factor, kMinScale, kMaxScale);
  const geometry::Point fixed = to_map(anchor);
  // Choose the centre so that `fixed` lands on `anchor` again at the new scale.
  const geometry::Point centre{fixed.north + (anchor.y() - rect_.center().y()) / scale,
                               fixed.east - (anchor.x() - rect_.center().x()) / scale};
  return MapTransform(rect_, centre, scale);
}

MapTransform MapTransform::panned(const QPointF& device_delta) const {
  const geometry::Point centre{centre_.north + device_delta.y() / scale_,
                               centre_.east - device_delta.x() / scale_};
  return MapTransform(rect_, centre, scale_);
}

QRectF device_box(const Bounds& b, const MapTransform& view) {
  return QRectF(view.to_device(geometry::Point{b.max_north, b.min_east}),
                view.to_device(geometry::Point{b.min_north, b.max_east}))
      .normalized();
}

bool label_fits(double width, double height, double room, const QRectF& lot) {
  return height <= 2 * room && width <= 3 * room && width <= lot.width() * 1.1;
}

}  // namespace kelvara::viewer
