#pragma once
// What the plot viewer draws, taken from a loaded survey data set: the points with their
// coordinates and names, the parcels as rings of points in boundary order with the figures
// the program shows for them, and notes on whatever could not be drawn. It holds no toolkit
// type, so the window, the headless render, the print and later the exports and checks can
// all work on the same model.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/survey_store.h"
#include "viewer/geometry.h"
#include "viewer/polygon_layer.h"

namespace kelvara::viewer {

// Coordinates beyond the geometry's limit of usable coordinates are not drawn: such a value is
// a damaged record, and one of them would shrink the whole survey to a dot.
inline constexpr double kDrawableLimit = geometry::kCoordinateLimit;

struct PointMark {
  std::int32_t number = 0;  // the SIMA point number
  std::string name;         // as loaded, blanks and all
  geometry::Point at;
  bool boundary = false;  // a boundary point of some parcel
  bool drawable = true;   // finite coordinates within kDrawableLimit
  bool operator==(const PointMark&) const = default;
};

// A parcel as a polygon of the survey's layer: one ring, the points in boundary order.
struct ParcelShape : PolygonShape {
  std::int32_t store_index = 0;    // the parcel's index in the data set
  std::int32_t list_row = 0;       // its row in the parcel list (0-based)
  std::string label;               // the lot label without its padding
  double area = 0;                 // the list's area (rounded as the list rounds it)
  std::string area_text;           // the area as the list shows it
  double perimeter = 0;            // metres, along the boundary and back to its first point
  std::vector<std::int32_t> ring;  // point numbers in boundary order, repeats kept
  std::int32_t distinct_points = 0;
  // drawable: every boundary point drawable and at least one of them.
  bool operator==(const ParcelShape&) const = default;
};

enum class Severity { kNote, kWarning, kError };

// A line of the viewer's notes list: something the load said or that could not be drawn. A
// note with a place can be zoomed to; parcels are indices into DrawingModel::parcels.
struct ViewerNote {
  Severity severity = Severity::kNote;
  std::string text;
  std::optional<geometry::Point> at;
  std::vector<std::int32_t> parcels;
  bool operator==(const ViewerNote&) const = default;
};

// The survey as a layer of polygons (its parcels, in the parcel list's order, parcel i owning
// ring i) with its points and notes.
struct DrawingModel : PolygonLayer<ParcelShape> {
  std::string title;              // the path from the head record, else the file name
  std::vector<PointMark> points;  // ordered by point number
  std::vector<ViewerNote> notes;
  Bounds bounds;  // of every drawable point

  std::span<const geometry::Point> ring_of(std::size_t parcel) const { return ring(parcel); }
  // The index into points of a point number, or nothing.
  std::optional<std::size_t> point_index(std::int32_t number) const;

  bool empty() const { return points.empty(); }
  std::size_t drawable_points() const;

  // points index of each point number, -1 for none.
  std::vector<std::int32_t> point_slot;
};

// Builds the model from a loaded data set. load_messages are what the load reported (an
// undefined boundary point, bytes that were not Shift_JIS ...): they become notes first.
DrawingModel build_drawing_model(const SurveyStore& store, const std::string& title,
                                 const std::vector<std::string>& load_messages);

// One line a parcel and a point, for scripts and tests that check what the viewer shows:
//   title TEXT / parcel LABEL AREA P1 P2 ... / point NUMBER NAME X Y
std::string model_summary(const DrawingModel& model);

}  // namespace kelvara::viewer
