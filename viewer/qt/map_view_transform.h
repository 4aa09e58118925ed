#pragma once
// Survey coordinates to a paint device and back. Surveyors read a plan with X (north) up and
// Y (east) to the right, so the device's horizontal axis follows Y and its vertical axis
// follows X downwards: a parcel north of another is drawn above it.
#include <QPointF>
#include <QRectF>

#include "viewer/geometry.h"

namespace kelvara::viewer {

class MapTransform {
 public:
  MapTransform() = default;
  // centre is the survey point shown at the middle of device_rect; scale is device units per
  // metre.
  MapTransform(const QRectF& device_rect, const geometry::Point& centre, double scale)
      : rect_(device_rect), centre_(centre), scale_(scale) {}

  // The transform that shows all of bounds in device_rect with a margin on every side (in
  // device units). An empty or point-sized box gets a scale of one metre per 10 mm-ish.
  static MapTransform fit(const Bounds& bounds, const QRectF& device_rect, double margin);

  QPointF to_device(const geometry::Point& p) const {
    return {rect_.center().x() + (p.east - centre_.east) * scale_,
            rect_.center().y() - (p.north - centre_.north) * scale_};
  }
  geometry::Point to_map(const QPointF& d) const {
    return {centre_.north - (d.y() - rect_.center().y()) / scale_,
            centre_.east + (d.x() - rect_.center().x()) / scale_};
  }
  // The survey box that the device rectangle shows.
  Bounds visible() const;

  // Zooms by factor keeping the survey point under `anchor` (device) where it is.
  MapTransform zoomed(double factor, const QPointF& anchor) const;
  MapTransform panned(const QPointF& device_delta) const;
  MapTransform resized(const QRectF& device_rect) const {
    return MapTransform(device_rect, centre_, scale_);
  }

  const QRectF& rect() const { return rect_; }
  const geometry::Point& centre() const { return centre_; }
  double scale() const { return scale_; }
  bool valid() const { return scale_ > 0 && rect_.isValid(); }

  // The smallest and largest scales the window allows (device units per metre): from a
  // country to a millimetre.
  static constexpr double kMinScale = 1e-6;
  static constexpr double kMaxScale = 1e5;

 private:
  QRectF rect_;
  geometry::Point centre_;
  double scale_ = 0;
};

// A box of the survey as the rectangle it covers on the device.
QRectF device_box(const Bounds& b, const MapTransform& view);

// Whether a lot's label of the given size (device units) fits the lot: its height within the
// circle around its point that touches the nearest edge (room, the circle's radius), its width
// a little beyond the circle, and never wider than the lot itself. Else it waits for a closer
// view.
bool label_fits(double width, double height, double room, const QRectF& lot);

}  // namespace kelvara::viewer
