#pragma once
// Plane geometry of the drawing in survey axes. A SIMA coordinate pair is (X, Y) with X the
// northing and Y the easting, in metres; every function here keeps that order, so nothing swaps
// axes by accident. The rules themselves (rings, the label point, the limit of usable
// coordinates) are the geometry core's; these are the drawing's terms for them.
#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "geometry/point.h"
#include "geometry/ring.h"

namespace kelvara::viewer {

// The drawing's places and boxes are the geometry core's: a Point's north is the survey's X, its
// east the Y, and a Box spans them the same way. The ring functions (perimeter, inside_ring,
// distance_to_ring) and distance are the core's too.
using Bounds = geometry::Box;

// Direction angle from a to b as surveyors give it: from north (+X) clockwise, 0 to 360 degrees.
double bearing_degrees(const geometry::Point& a, const geometry::Point& b);

// A direction in degrees as degrees, minutes and whole seconds: "123°04′05″" (seconds rounded
// half up; what rounds to a full turn is 0°00′00″).
std::string degrees_minutes_seconds(double degrees);

// Shares work on count items (label points, the bulk of drawing a large survey or map) out over
// the processor's cores, one thread for every 2,000 items at the most, 8 at the most:
// place(first, step) does the items first, first + step, ... and each item is its own business.
void share_out(std::size_t count, const std::function<void(std::size_t, std::size_t)>& place);

}  // namespace kelvara::viewer
