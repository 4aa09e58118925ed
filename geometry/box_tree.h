#pragma once
// An R-tree of boxes, each with an identifier (a parcel, a point, a piece of a boundary):
// Boost.Geometry's rtree, built in one go by packing when the items are known, so that finding
// what meets a box takes time by what it finds and not by how the data is spread (one point
// thousands of kilometres away costs nothing, unlike a grid laid over the whole extent).
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/geometry/strategies/strategies.hpp>
#include <cstddef>
#include <utility>
#include <vector>

#include "geometry/point.h"

namespace kelvara::geometry {

template <typename Id>
class BoxTree {
 public:
  using Entry = std::pair<Box, Id>;

  BoxTree() = default;
  // Packs the entries; those with an empty box are left out.
  explicit BoxTree(const std::vector<Entry>& entries) {
    std::vector<Value> values;
    values.reserve(entries.size());
    for (const auto& [box, id] : entries) {
      if (!box.empty()) values.emplace_back(to_boost(box), id);
    }
    tree_ = Tree(values.begin(), values.end());
  }

  void insert(const Box& box, const Id& id) {
    if (!box.empty()) tree_.insert(Value(to_boost(box), id));
  }
  std::size_t size() const { return tree_.size(); }
  bool empty() const { return tree_.empty(); }

  // Calls each(id) for every entry whose box meets `box` (edges included), in no set order.
  template <typename Each>
  void query(const Box& box, Each&& each) const {
    if (box.empty()) return;
    for (auto it = tree_.qbegin(boost::geometry::index::intersects(to_boost(box)));
         it != tree_.qend(); ++it) {
      each(it->second);
    }
  }
  // Whether test(id) holds for any entry whose box meets `box`; stops at the first that does.
  template <typename Test>
  bool any(const Box& box, Test&& test) const {
    if (box.empty()) return false;
    for (auto it = tree_.qbegin(boost::geometry::index::intersects(to_boost(box)));
         it != tree_.qend(); ++it) {
      if (test(it->second)) return true;
    }
    return false;
  }
  std::vector<Id> query(const Box& box) const {
    std::vector<Id> found;
    query(box, [&](const Id& id) { found.push_back(id); });
    return found;
  }

  // Calls each(id) for the `count` entries whose boxes lie nearest to the place, nearest first.
  template <typename Each>
  void nearest(const Point& at, std::size_t count, Each&& each) const {
    for (auto it = tree_.qbegin(boost::geometry::index::nearest(BPoint(at.north, at.east),
                                                                static_cast<unsigned>(count)));
         it != tree_.qend(); ++it) {
      each(it->second);
    }
  }

 private:
  using BPoint = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
  using BBox = boost::geometry::model::box<BPoint>;
  using Value = std::pair<BBox, Id>;
  using Tree = boost::geometry::index::rtree<Value, boost::geometry::index::rstar<16>>;

  static BBox to_boost(const Box& b) {
    return BBox(BPoint(b.min_north, b.min_east), BPoint(b.max_north, b.max_east));
  }

  Tree tree_;
};

}  // namespace kelvara::geometry
