#pragma once
// A place in a plane rectangular coordinate system as a survey gives it. SIMA, the registry map
// and the printed reports write X for the northing and Y for the easting, while every GIS and CAD
// format puts the easting first: the members say which is which, and file_xy() is the one place
// where the axes are swapped for a file.
#include <cmath>
#include <limits>

namespace kelvara::geometry {

struct Point {
  double north = 0;  // survey X, metres
  double east = 0;   // survey Y, metres
  bool operator==(const Point&) const = default;
};

// A position in a file's axis order: x the easting, y the northing (GeoPackage, shapefile,
// GeoJSON, DXF all put the easting first).
struct FileXY {
  double x = 0;
  double y = 0;
  bool operator==(const FileXY&) const = default;
};

constexpr FileXY file_xy(const Point& p) { return FileXY{p.east, p.north}; }
constexpr Point from_file_xy(const FileXY& p) { return Point{p.y, p.x}; }

// Two limits on coordinates, one for what may be kept and written, one for what is a place.
//
// The data set keeps every X also as a 32-bit float (its X index), so no coordinate beyond the
// largest float is taken in: a load passes such a record over with a message, and every writer
// (the SIMA file, the plot, GIS and CAD files) refuses a data set holding one, so that every
// file written can be read again as it was written. Not-a-number and infinities are outside too.
inline constexpr double kStorableLimit = std::numeric_limits<float>::max();

inline bool storable_coordinate(double v) { return std::fabs(v) <= kStorableLimit; }

// Coordinates beyond this many metres from the system's origin are not a place but a damaged
// record. Japan's nineteen plane rectangular systems each put their origin inside the area they
// serve, so a real coordinate lies a few hundred kilometres from it at most (the farthest
// islands of the Ogasawara and Minamitorishima systems stay within 1,000 km). 10,000 km, the
// distance from the equator to the pole, is ten times that, and a coordinate of this size still
// holds a tenth of a millimetre exactly in a double; a larger value would shrink a drawing to a
// dot and make the geometry's arithmetic lose the millimetre.
inline constexpr double kCoordinateLimit = 1.0e7;

inline bool usable_coordinate(double v) {
  return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit;
}
inline bool usable(const Point& p) {
  return usable_coordinate(p.north) && usable_coordinate(p.east);
}

inline double distance(const Point& a, const Point& b) {
  return std::hypot(a.north - b.north, a.east - b.east);
}

// An axis-aligned box in survey axes; empty until a point is added.
struct Box {
  double min_north = std::numeric_limits<double>::infinity();
  double min_east = std::numeric_limits<double>::infinity();
  double max_north = -std::numeric_limits<double>::infinity();
  double max_east = -std::numeric_limits<double>::infinity();

  static Box around(const Point& p, double reach) {
    return Box{p.north - reach, p.east - reach, p.north + reach, p.east + reach};
  }
  bool empty() const { return min_north > max_north || min_east > max_east; }
  void add(const Point& p) {
    min_north = std::fmin(min_north, p.north);
    min_east = std::fmin(min_east, p.east);
    max_north = std::fmax(max_north, p.north);
    max_east = std::fmax(max_east, p.east);
  }
  void add(const Box& b) {
    if (b.empty()) return;
    add(Point{b.min_north, b.min_east});
    add(Point{b.max_north, b.max_east});
  }
  double height() const { return empty() ? 0 : max_north - min_north; }
  double width() const { return empty() ? 0 : max_east - min_east; }
  Point centre() const { return {(min_north + max_north) / 2, (min_east + max_east) / 2}; }
  Box grown(double d) const {
    return Box{min_north - d, min_east - d, max_north + d, max_east + d};
  }
  bool meets(const Box& b) const {
    return !empty() && !b.empty() && min_north <= b.max_north && b.min_north <= max_north &&
           min_east <= b.max_east && b.min_east <= max_east;
  }
  bool contains(const Point& p) const {
    return p.north >= min_north && p.north <= max_north && p.east >= min_east && p.east <= max_east;
  }
  // Whether all of b lies in this box (edges included).
  bool contains(const Box& b) const {
    return !b.empty() && min_north <= b.min_north && b.max_north <= max_north &&
           min_east <= b.min_east && b.max_east <= max_east;
  }
  bool operator==(const Box&) const = default;
};

}  // namespace kelvara::geometry
