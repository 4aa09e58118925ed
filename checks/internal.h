#pragma once
// The pieces of one check run: the GEOS context, the parcels' boundaries moved into a plane
// near the data (survey points less an origin inside the district, so that the geometry works
// on small numbers), one shape per parcel and the findings collected so far. Places are the
// geometry core's points and boxes in survey axes; GEOS, like every GIS format, takes the
// easting first, so what goes to it and comes from it passes the core's file_xy swap.
#include <geos_c.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "checks/checks.h"
#include "core/survey_store.h"
#include "geometry/point.h"

namespace kelvara::checks::detail {

// A GEOS context of its own (the thread-safe _r functions); its error handler keeps the last
// message so that a failure can be reported on the parcel it happened to.
class Geos {
 public:
  Geos();
  ~Geos();
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSContextHandle_t handle() const { return handle_; }
  // The last error message, emptied by the call.
  std::string take_error();

 private:
  static void on_error(const char* message, void* self);
  GEOSContextHandle_t handle_;
  std::string error_;
};

struct GeomDeleter {
  GEOSContextHandle_t handle = nullptr;
  void operator()(GEOSGeometry* g) const {
    if (g != nullptr) GEOSGeom_destroy_r(handle, g);
  }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

struct PreparedDeleter {
  GEOSContextHandle_t handle = nullptr;
  void operator()(const GEOSPreparedGeometry* g) const {
    if (g != nullptr) GEOSPreparedGeom_destroy_r(handle, g);
  }
};
using Prepared = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

using geometry::Box;
using geometry::Point;

// A boundary vertex: its point number, the place it stands at (the smallest point number at
// exactly these coordinates, so that two numbers for one place are one vertex to the
// topology) and its position in the run's plane.
struct Vertex {
  std::int32_t point = 0;
  std::int32_t place = 0;
  Point at;
};

enum class ShapeState {
  kUnusable,  // no geometry: too few points, no area, bad coordinates or a failure
  kSimple,    // a simple boundary
  kKeyholed,  // outer boundary with holes joined to it by keyholes
  kCrossing,  // crosses or touches itself; the polygon is GEOS's valid repair of it
};

struct Shape {
  ShapeState state = ShapeState::kUnusable;
  std::int32_t first = 0;  // first vertex in Run::vertices
  std::int32_t count = 0;  // vertices of the boundary without repeats (closing back to first)
  int sense = 1;           // +1 counter-clockwise on the map, -1 clockwise
  Box box;
  Geom polygon;       // the parcel's area as a valid geometry, for the checks between parcels
  Prepared prepared;  // made when first needed
};

struct Run {
  Run(const SurveyStore& s, const CheckOptions& o) : store(s), options(o) {}

  const SurveyStore& store;
  const CheckOptions& options;
  Geos geos;
  Point origin;                     // the survey point at the plane's origin
  std::vector<bool> selected;       // per parcel index
  std::vector<std::int32_t> place;  // per point number; 0 for a point no boundary uses
  std::vector<Vertex> vertices;
  std::vector<Shape> shapes;  // per parcel index
  CheckReport report;
  std::uint64_t budget = 0;  // units of work the run may spend
  std::uint64_t spent = 0;
  std::int32_t stopped_at = 0;  // the parcel the run was at when it stopped
  bool stopped = false;

  // Spends units of work on parcel k: false, from then on, once the budget is gone or the
  // caller has asked the run to stop.
  bool spend(std::uint64_t units, std::int32_t k) {
    if (stopped) return false;
    spent += units;
    if (spent > budget ||
        (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed))) {
      stopped = true;
      stopped_at = k;
    }
    return !stopped;
  }
  // Units of a geometry operation on these inputs, `weight` per vertex.
  std::uint64_t work_of(std::initializer_list<const GEOSGeometry*> inputs,
                        std::uint64_t weight) const;

  GEOSContextHandle_t h() const { return geos.handle(); }
  Geom own(GEOSGeometry* g) const { return Geom(g, GeomDeleter{geos.handle()}); }
  const Vertex& vertex(const Shape& s, std::int32_t i) const {
    return vertices[static_cast<std::size_t>(s.first + i)];
  }
  Shape& shape(std::int32_t k) { return shapes[static_cast<std::size_t>(k)]; }
  bool is_selected(std::int32_t k) const { return selected[static_cast<std::size_t>(k)]; }

  // The plane position of a point number; a finding placed at a plane position (its survey X
  // and Y).
  Point plane(std::int32_t point) const;
  Finding& add(FindingKind kind, std::vector<std::int32_t> parcels, std::string text);
  void locate(Finding& f, const Point& at) const;
  // Reports that GEOS failed on these parcels (the message it gave is in the text).
  void geometry_failure(std::vector<std::int32_t> parcels, const std::string& what);
  const GEOSPreparedGeometry* prepared(std::int32_t k);
};

// A point number's survey coordinates.
Point survey_point(const SurveyStore& store, std::int32_t point);

// A point's coordinates are usable when they are numbers and lie within any plane coordinate
// system (the geometry's limit): a larger value is a damaged record, not a place.
bool usable_coordinates(const SurveyStore& store, std::int32_t point);

// Polygon of the ring of vertices (closed back to the first), or nothing when GEOS failed.
Geom ring_polygon(const Run& run, const std::vector<Vertex>& ring);
Geom rectangle(const Run& run, const Box& box);
Geom point_at(const Run& run, const Point& at);
Box box_of(const Run& run, const GEOSGeometry* g);
// The place of a GEOS point geometry (the origin when it has none).
Point place_of(const Run& run, const GEOSGeometry* point);

// The work budget of a run without one of its own: a fixed allowance and a share per boundary
// vertex. A district of 32,000 parcels spends a small part of it; a boundary or a pile of
// parcels whose geometry explodes (thousands of crossings) spends it within about a second.
inline constexpr std::uint64_t kBaseWork = 10'000'000;
inline constexpr std::uint64_t kWorkPerVertex = 100;

// The steps of a run, in order.
void place_points(Run& run);                 // places of the boundary points; duplicate points
void build_shapes(Run& run);                 // each parcel on its own
void build_shape(Run& run, std::int32_t k);  // one parcel on its own
void check_neighbours(Run& run);             // overlaps and gaps between parcels
void report_undefined_points(Run& run);

// Texts.
std::string points_text(const std::vector<std::int32_t>& points, std::size_t shown = 6);
std::string area_text(double area);

}  // namespace kelvara::checks::detail
