#pragma once
// The one in-memory survey data set: the points, boundary vertices and parcels of the SIMA
// file loaded last, with the marks the outputs set on its points. The settings of the outputs
// (the report asked for, the SIMA export options) belong to the window or command that runs
// them, not to the data; a load empties this set and never touches them. Tables are indexed
// from 1; index 0 is never data. They grow, up to the capacities below, to the slots a load
// fills (points up to max_point_no, vertices below vertex_next, parcels up to parcel_count), so
// a small file touches little memory and the programs start at once; they never shrink.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {

// Marks of pt_state.
enum PointState : std::int32_t {
  kNoCoordinate = 0,      // no A01 record defined the point
  kLoaded = 1,            // coordinates loaded
  kBoundary = 2,          // a boundary vertex of some parcel
  kSelectedBoundary = 3,  // a boundary vertex of a selected parcel (set by an output)
  kFoundInRange = 4,      // found within the extraction range (set by an output for its run)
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
  // X when first read (order_x_index): only the range search and the export read it.
  std::vector<float> xsort_x;
  std::vector<std::int32_t> xsort_pt;
  bool x_index_ordered = false;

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
  double outer_area = 0;
  std::string loaded_file;

  // Number of vertices of parcel k (0 for a parcel without boundary records).
  std::int32_t vertex_count(std::int32_t k) const {
    return parcel_last[idx(k)] - parcel_first[idx(k)] + 1;
  }

  static std::size_t idx(std::int32_t i) { return static_cast<std::size_t>(i); }
};

}  // namespace kelvara
