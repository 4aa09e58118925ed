#pragma once
// The one rule every writer applies to the coordinates it writes: a data set holding a point
// whose coordinates no load would take back (geometry::storable_coordinate) is refused whole,
// with one message, so that no file is written that reads back without a point. A load never
// takes such a point in; a data set made otherwise (a fit that moves points, a division)
// might hold one.
#include <cstdint>
#include <optional>
#include <string>

#include "core/survey_store.h"

namespace kelvara {

// A coordinate the program computed (a point moved by a fit) as the data set keeps it and every
// writer writes it: to the millimetre, a half away from zero, as a coordinate read from a file
// is kept. coordinate_text is its text with 3 decimals, as a SIMA file holds it; a table that
// shows such a point prints this text, so that it reads as the file written from it.
double kept_coordinate(double metres);
std::string coordinate_text(double metres);

// Whether both coordinates of point p may be written.
inline bool storable_point(const SurveyStore& store, std::int32_t p) {
  const geometry::Point at = store.point(p);
  return geometry::storable_coordinate(at.north) && geometry::storable_coordinate(at.east);
}

// The refusal of a writer for point p.
std::string unstorable_point_message(const SurveyStore& store, std::int32_t p);

// The refusal for the first point of points (point numbers) that may not be written, if any.
template <class Points>
std::optional<std::string> refuse_unstorable(const SurveyStore& store, const Points& points) {
  for (const std::int32_t p : points) {
    if (!storable_point(store, p)) return unstorable_point_message(store, p);
  }
  return std::nullopt;
}

}  // namespace kelvara
