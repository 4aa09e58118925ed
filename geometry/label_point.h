#pragma once
// Where a parcel's lot label goes: a point well inside it, the same for the plot and for a CAD
// drawing.
#include <span>

#include "geometry/point.h"

namespace kelvara::geometry {

// The pole of inaccessibility: the inner point farthest from the boundary, found to within
// `precision` metres by dividing the bounding box into square cells and refining only the cells
// that can still hold a better point. Unlike the centroid it lies inside an L- or U-shaped lot.
// A ring without area gives the middle of its bounding box. The work is bounded, so even a
// crossed boundary of many points is quick.
Point label_point(std::span<const Point> ring, double precision);

// The label point at the precision a label needs: a fortieth of the parcel's larger side, and
// never finer than a centimetre.
Point label_point(std::span<const Point> ring);

}  // namespace kelvara::geometry
