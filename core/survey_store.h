#pragma once
// The one in-memory survey data set: the points, boundary vertices and parcels of the SIMA
// file loaded last. Outputs only read it: the marks of one output's run (which points it
// writes) are a value of that run (core/marks.h), never stored here. The settings of the outputs
// (the report asked for, the SIMA export options) belong to the window or command that runs
// them, not to the data; a load empties this set and never touches them. Tables are indexed
// from 1; index 0 is never data. They grow, up to the capacities below, to the slots a load
// fills (points up to max_point_no, vertices below vertex_next, parcels up to parcel_count), so
// a small file touches little memory and the programs start at once; they never shrink.
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "geometry/point.h"

namespace kelvara {

// Marks of pt_state.
enum PointState : std::int32_t {
  kNoCoordinate = 0,      // no A01 record defined the point
  kLoaded = 1,            // coordinates loaded
  kBoundary = 2,          // a boundary vertex of some parcel
  kSelectedBoundary = 3,  // a boundary vertex of a selected parcel (an output's run only)
  kFoundInRange = 4,      // found within the extraction range (an output's run only)
};

// A lock that a copy of its owner does not share: each copy of the data set guards its own
// cache.
struct CacheLock {
  CacheLock() = default;
  CacheLock(const CacheLock&) {}
  CacheLock& operator=(const CacheLock&) { return *this; }
  std::mutex mutex;
};

// pt_name of a point number that no A01 record defined.
inline constexpr const char* kUndefinedPointName = "_?>";

// A boundary record (B01) that the load passed over because its point has no coordinates: the
// parcel keeps its other vertices, so its boundary and area lack this point.
struct SkippedVertex {
  std::int32_t parcel = 0;  // parcel index (0: a record before the first parcel record)
  double number = 0;        // the point number as read
  std::int32_t vertex = 0;  // vertex slot the point would have taken
};

struct SurveyStore {
  static constexpr std::int32_t kMaxPointNo = 499'999;   // point numbers 1..499,999
  static constexpr std::int32_t kMaxVertices = 499'999;  // accepted B01 records per file
  static constexpr std::int32_t kMaxParcels = 50'000;    // D00/F00 records per file
  static constexpr std::int32_t kLabelLength = 10;       // characters of parcel_label

  SurveyStore();

  // Empties the data set before a load.
  void reset();

  // Make the tables hold slot n (n at most the capacity): the point and X-index tables, the
  // vertex list, the parcel table. New point slots are undefined points, new labels blank.
  void grow_points(std::int32_t n);
  void grow_vertices(std::int32_t n);
  void grow_parcels(std::int32_t n);

  // Point table, indexed by point number.
  std::vector<double> pt_x;
  std::vector<double> pt_y;
  std::vector<std::string> pt_name;
  std::vector<std::int32_t> pt_state;

  // X index: slots 1..max_point_no, filled in point order by a load and ordered by descending
  // X when first read (order_x_index): only the range searches read it. Ordering half a million
  // slots takes longer than listing the parcels, and listing does not need it, so the order is
  // a cache of the loaded points, made on the first search of an output that only reads the
  // data set: hence mutable, and filled under x_index_lock, so that two outputs reading one
  // data set on two threads order it once. A load (or a writer of the points) fills it anew.
  mutable std::vector<float> xsort_x;
  mutable std::vector<std::int32_t> xsort_pt;
  mutable bool x_index_ordered = false;
  mutable CacheLock x_index_lock;

  // Vertex list: the accepted B01 point numbers of the whole file in file order, from slot 1.
  std::vector<std::int32_t> vertex_pt;
  std::int32_t vertex_next = 1;
  // Boundary records passed over for want of coordinates, in file order.
  std::vector<SkippedVertex> skipped_vertices;

  // Parcel table, indexed by the parcel's place in file order.
  std::vector<std::int32_t> parcel_first;
  std::vector<std::int32_t> parcel_last;
  std::vector<std::string> parcel_label;  // 10 characters, narrow form
  std::vector<std::int32_t> parcel_regno;
  std::vector<double> parcel_area;
  std::vector<double> parcel_sortkey;      // after a load: the key of display position n
  std::vector<std::int32_t> parcel_order;  // display position -> parcel index

  std::int32_t parcel_count = 0;
  std::int32_t max_point_no = 0;
  std::int16_t area_digits = 7;
  double total_area = 0;
  std::string loaded_file;

  // Number of vertices of parcel k (0 for a parcel without boundary records).
  std::int32_t vertex_count(std::int32_t k) const {
    return parcel_last[idx(k)] - parcel_first[idx(k)] + 1;
  }

  // The point numbers of parcel k's boundary in the order of its records (a point repeated
  // where the file repeats it); empty for a parcel without boundary records.
  std::span<const std::int32_t> boundary(std::int32_t k) const {
    const std::int32_t count = vertex_count(k);
    if (count <= 0) return {};
    return {vertex_pt.data() + idx(parcel_first[idx(k)]), idx(count)};
  }

  // Point p in survey axes. A SIMA record's X is the northing and its Y the easting, which the
  // tables keep as pt_x and pt_y; everything that places a point reads it through here.
  geometry::Point point(std::int32_t p) const { return {pt_x[idx(p)], pt_y[idx(p)]}; }
  // Places point p (its slot grown already). Its X index slot is left to the writer of the
  // points, who fills the index afresh or leaves it to the searches' fallback.
  void set_point(std::int32_t p, const geometry::Point& at) {
    pt_x[idx(p)] = at.north;
    pt_y[idx(p)] = at.east;
  }

  static std::size_t idx(std::int32_t i) { return static_cast<std::size_t>(i); }
};

}  // namespace kelvara
