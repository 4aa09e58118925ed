#pragma once
// A ring of a surface from its curves: the curves are walked in the order the surface lists
// them, each taken the way round whose first point is where the last one ended (two parcels
// that share a boundary list the same curve, each in its own direction), and the last must end
// where the first began.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "geometry/box_tree.h"
#include "registry_map/registry_map.h"

namespace kelvara::registry_map {

struct CurvePiece {
  std::string id;                           // for the message
  const std::vector<std::int32_t>* points;  // point indices, at least two
};

struct RingResult {
  Ring ring;                         // without the closing repeat
  std::optional<std::string> error;  // why the curves make no ring
};

// Two ends closer than this are one place: the map gives coordinates to the millimetre.
inline constexpr double kSamePlace = 0.0005;

RingResult build_ring(const std::vector<CurvePiece>& pieces,
                      const std::function<Position(std::int32_t)>& at);

// The edges of a closed outline in the geometry core's index: whether a place lies inside it
// (even-odd, a ray cast north as geometry::inside_ring does) or within a reach of an edge, at
// the cost of the edges near that place instead of every edge. The outline must outlive it.
class OutlineIndex {
 public:
  explicit OutlineIndex(const std::vector<Position>& outline);
  const geometry::Box& box() const { return box_; }
  bool inside(const Position& p) const;
  bool within(const Position& p, double reach) const;
  // The place on the outline's edges nearest to p (p itself for an empty outline).
  Position nearest_on_edges(const Position& p) const;

 private:
  const std::vector<Position>& outline_;
  geometry::Box box_;
  geometry::BoxTree<std::size_t> tree_;
};

// Why the holes cannot be holes of the exterior, or nothing: a hole outside the exterior, or
// holes that together are as large as the exterior or larger (their area would be taken off a
// ground that does not hold them). Each hole is tested against an index of the exterior's edges,
// so that a parcel of thousands of courtyards costs what its rings hold, not their product.
std::optional<std::string> holes_problem(const std::vector<Position>& exterior,
                                         const std::vector<std::vector<Position>>& holes);

}  // namespace kelvara::registry_map
