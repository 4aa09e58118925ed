#pragma once
// 分筆: dividing a lot of the survey so that one piece has an agreed area (or into equal
// pieces), by a cut parallel to a line through two points, perpendicular to it, or through a
// corner of the lot. The new corners are staked, so they are rounded to the survey's
// millimetre and chosen among the millimetre places near the exact cut so that the piece's area
// comes closest to the one asked. A new corner that lies on a side of a neighbouring lot is put
// into that lot's boundary too, so that the lots of the survey still meet without gap or
// overlap.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/survey_store.h"
#include "geometry/point.h"

namespace kelvara::division {

enum class Mode {
  kParallel,       // cut parallel to first-second; the piece on that line's side
  kPerpendicular,  // cut perpendicular to first-second; the piece holding first
  kThrough,        // cut from corner first; the piece holding second (a neighbour of first)
};

struct Request {
  std::string lot;  // the lot's name (地番) as the list shows it
  Mode mode = Mode::kParallel;
  std::string first, second;       // point names (or numbers)
  std::optional<double> area;      // m² of the first piece, or
  int parts = 0;                   // the number of equal pieces (parallel and perpendicular)
  std::vector<std::string> names;  // the pieces' names; default: the lot's, then ②, ③ ...
  std::string point_prefix;        // names of the new points; empty: one no point uses
  // The lot's land category (地目), when known: the piece asked then has exactly the 地積 asked
  // under the registry's cut (see registered_area_text), or the division is refused.
  std::string land_category;
  // Pieces under kMinPieceArea and new corners within kMinCornerGap of another point are
  // refused unless asked for.
  bool allow_slivers = false;
};

// The smallest piece, and the least distance of a new corner from any other point, that a
// division makes without being asked to: anything less is a sliver no one stakes on purpose.
inline constexpr double kMinPieceArea = 0.1;   // m²
inline constexpr double kMinCornerGap = 0.01;  // m

struct NewPoint {
  std::int32_t number = 0;
  std::string name;
  geometry::Point at;
};

struct PieceResult {
  std::string name;
  std::vector<std::int32_t> points;  // point numbers, the lot's sense, not closed
  double target = 0;                 // m² asked of it (0 for what is left)
  double area = 0;                   // m² by the coordinate method from the rounded corners
};

// A new point put into a neighbouring lot's boundary, between two of its corners.
struct Insertion {
  std::int32_t parcel = 0;  // the lot (index in file order)
  std::int32_t point = 0;
  std::int32_t after = 0, before = 0;  // the point numbers it stands between
};

struct Division {
  std::optional<std::string> error;  // the refusal, in Japanese; nothing else is set then
  std::int32_t parcel = 0;           // the lot divided (index in file order)
  double lot_area = 0;               // m², unrounded
  std::vector<NewPoint> new_points;
  std::vector<PieceResult> pieces;  // the piece asked first
  // The cut: each stretch of the line inside the lot, between rounded corners.
  std::vector<std::pair<geometry::Point, geometry::Point>> cuts;
  std::vector<Insertion> insertions;
};

// Divides the lot as asked. The store is the survey as loaded (its parcel list built).
Division divide(const SurveyStore& store, const Request& request);

// The survey with the lot replaced by its pieces (the first in the lot's place, the others
// after it in the list's order), the new points added and put into the neighbours' boundaries.
// The result is ready for the SIMA writer of the whole survey.
SurveyStore divided_store(const SurveyStore& store, const Division& division);

// The lots (indices in file order) of that name: more than one when the survey names two
// lots alike.
std::vector<std::int32_t> parcels_named(const SurveyStore& store, const std::string& name);

// The lot's index (file order) by its name (the first of that name), or 0.
std::int32_t parcel_named(const SurveyStore& store, const std::string& name);

// The point's number by its name (or, when no point has that name, its number), or 0.
std::int32_t point_named(const SurveyStore& store, const std::string& name);

// The ring of a lot's corners as point numbers: repeats in a row and a closing repeat taken
// out, in the file's order.
std::vector<std::int32_t> lot_corners(const SurveyStore& store, std::int32_t parcel);

// Every point of the survey with coordinates by its name: (north, east) in metres.
std::map<std::string, std::pair<double, double>> point_places(const SurveyStore& store);

// The same for the survey in a file (a division written before, about to be replaced), read
// quietly and without taking it as the survey worked from; empty when it cannot be read.
std::map<std::string, std::pair<double, double>> point_places_in(const std::string& path);

// The name of the k-th piece (from 0) when no name is given: the lot's own name for the first,
// then the circled numbers ② ③ ... (then (k+1) beyond twenty).
std::string default_piece_name(const std::string& lot, std::size_t k);

}  // namespace kelvara::division
