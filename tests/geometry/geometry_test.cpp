// The geometry core: axes, the limit of usable coordinates, rings, label points and the R-tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "geometry/box_tree.h"
#include "geometry/label_point.h"
#include "geometry/ring.h"
#include "tests/support/point_lists.h"

namespace kelvara::geometry {
namespace {

std::vector<Point> ring(std::initializer_list<std::pair<double, double>> north_east) {
  return testing::points<Point>(north_east);
}

TEST(Geometry, FilesTakeTheEastingFirstAndOnlyUsableCoordinatesArePlaces) {
  const Point p{-44300.125, 5800.5};
  EXPECT_EQ(file_xy(p), (FileXY{5800.5, -44300.125}));
  EXPECT_EQ(from_file_xy(file_xy(p)), p);

  struct Case {
    double value;
    bool usable;
  };
  const Case cases[] = {{0, true},
                        {-987654.321, true},
                        {kCoordinateLimit, true},
                        {-kCoordinateLimit, true},
                        {std::nextafter(kCoordinateLimit, 1e300), false},
                        {1e8, false},
                        {std::numeric_limits<double>::quiet_NaN(), false},
                        {-std::numeric_limits<double>::infinity(), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(usable_coordinate(c.value), c.usable) << c.value;
    EXPECT_EQ(usable(Point{c.value, 1}), c.usable) << c.value;
    EXPECT_EQ(usable(Point{1, c.value}), c.usable) << c.value;
  }
}

TEST(Geometry, RingDropsRepeatsClosesAndGivesSenseAndArea) {
  struct Case {
    const char* name;
    std::vector<Point> walk;
    std::vector<std::size_t> taken;
    double twice_area;
    Orientation sense;
  };
  // A 10 m (north) by 20 m (east) lot far from the origin, as plane coordinates are: walked
  // north, then east, it turns right (clockwise on the map).
  const double n0 = -120000.123;
  const double e0 = 35000.456;
  const Case cases[] = {
      {"clockwise",
       ring({{n0, e0}, {n0 + 10, e0}, {n0 + 10, e0 + 20}, {n0, e0 + 20}}),
       {0, 1, 2, 3},
       -400,
       Orientation::kClockwise},
      {"counter-clockwise with a repeat and the first point again at the end",
       ring({{n0, e0}, {n0, e0 + 20}, {n0, e0 + 20}, {n0 + 10, e0 + 20}, {n0 + 10, e0}, {n0, e0}}),
       {0, 1, 3, 4},
       400,
       Orientation::kCounterClockwise},
      {"the first point repeated at both ends",
       ring({{0, 0}, {0, 0}, {0, 4}, {3, 0}, {0, 0}}),
       {0, 2, 3},
       12,
       Orientation::kCounterClockwise},
      {"a line has no area", ring({{0, 0}, {5, 5}, {10, 10}}), {0, 1, 2}, 0, Orientation::kNone},
      {"one place", ring({{7, 7}, {7, 7}, {7, 7}}), {0}, 0, Orientation::kNone},
      {"nothing", {}, {}, 0, Orientation::kNone},
  };
  for (const Case& c : cases) {
    const Ring r = build_ring(c.walk);
    EXPECT_EQ(r.taken, c.taken) << c.name;
    EXPECT_NEAR(r.twice_area, c.twice_area, 1e-9) << c.name;
    EXPECT_EQ(r.orientation(), c.sense) << c.name;
    EXPECT_EQ(r.has_area(), c.twice_area != 0) << c.name;
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r.points[i], c.walk[r.taken[i]]);
    const std::vector<Point> closed = r.closed();
    if (!closed.empty()) {
      EXPECT_EQ(closed.front(), closed.back()) << c.name;
    }
  }
  const Ring lot = build_ring(cases[0].walk);
  EXPECT_DOUBLE_EQ(lot.area(), 200);
  EXPECT_DOUBLE_EQ(perimeter(lot.points), 60);
}

TEST(Geometry, LabelPointLiesWellInsideConcaveAndKeyholeParcels) {
  struct Case {
    const char* name;
    std::vector<Point> ring;
    double least_room;  // metres from the label point to the nearest edge, at least
  };
  const Case cases[] = {
      // An L whose centroid (about 6.7, 6.7 from the corner) lies outside the lot.
      {"L", ring({{0, 0}, {0, 20}, {4, 20}, {4, 4}, {20, 4}, {20, 0}}), 1.9},
      // A U open to the north: the centroid falls in the empty middle.
      {"U", ring({{0, 0}, {0, 30}, {20, 30}, {20, 24}, {4, 24}, {4, 6}, {20, 6}, {20, 0}}), 2.9},
      // A thin diagonal strip, as a road between blocks.
      {"strip", ring({{0, 0}, {100, 100}, {100, 103}, {0, 3}}), 0.9},
      // A lot around a hole, its boundary walking in to the hole and back out (a keyhole).
      {"keyhole",
       ring({{0, 0},
             {0, 30},
             {30, 30},
             {30, 0},
             {10, 0},
             {10, 10},
             {20, 10},
             {20, 20},
             {10, 20},
             {10, 0}}),
       4.5},
      // Far from the origin, as plane rectangular coordinates are.
      {"far L",
       ring({{-44300, 5800},
             {-44300, 5820},
             {-44296, 5820},
             {-44296, 5804},
             {-44280, 5804},
             {-44280, 5800}}),
       1.9},
  };
  for (const Case& c : cases) {
    for (const Point at : {label_point(c.ring, 0.05), label_point(c.ring)}) {
      EXPECT_TRUE(inside_ring(c.ring, at)) << c.name << " " << at.north << "," << at.east;
      EXPECT_GE(distance_to_ring(c.ring, at), c.least_room * 0.9) << c.name;
    }
    EXPECT_GE(distance_to_ring(c.ring, label_point(c.ring, 0.05)), c.least_room) << c.name;
  }
  // Without area there is nothing to be inside: the middle of the box, and no hang.
  EXPECT_EQ(label_point(ring({{0, 0}, {10, 10}, {0, 0}}), 0.01), (Point{5, 5}));
  EXPECT_EQ(label_point(ring({{3, 4}})), (Point{3, 4}));
  EXPECT_EQ(label_point(std::vector<Point>{}), (Point{}));
}

TEST(Geometry, BoxTreeFindsWhatABruteForceFindsEvenBesideAFarPoint) {
  std::mt19937 random(25);
  std::uniform_real_distribution<double> place(-2000, 2000);
  std::uniform_real_distribution<double> size(0, 30);
  std::vector<BoxTree<int>::Entry> entries;
  for (int i = 0; i < 3000; ++i) {
    const double n = place(random);
    const double e = place(random);
    entries.push_back({Box{n, e, n + size(random), e + size(random)}, i});
  }
  entries.push_back({Box::around(Point{9.0e6, 0}, 0), 3000});  // a point 9,000 km away
  entries.push_back({Box{}, 3001});                            // nothing: left out
  const BoxTree<int> packed(entries);
  BoxTree<int> grown;
  for (const auto& [box, id] : entries) grown.insert(box, id);
  EXPECT_EQ(packed.size(), 3001U);
  EXPECT_EQ(grown.size(), 3001U);

  for (int q = 0; q < 200; ++q) {
    const double n = place(random);
    const double e = place(random);
    const Box window{n, e, n + 10 * size(random), e + 10 * size(random)};
    std::vector<int> expected;
    for (const auto& [box, id] : entries) {
      if (box.meets(window)) expected.push_back(id);
    }
    for (const BoxTree<int>* tree : {&packed, static_cast<const BoxTree<int>*>(&grown)}) {
      std::vector<int> found = tree->query(window);
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected);
    }
  }
  EXPECT_EQ(packed.query(Box::around(Point{9.0e6, 0}, 1)), std::vector<int>{3000});
  EXPECT_TRUE(packed.query(Box{}).empty());

  std::vector<int> nearest;
  packed.nearest(Point{8.9e6, 0}, 1, [&](int id) { nearest.push_back(id); });
  EXPECT_EQ(nearest, std::vector<int>{3000});
}

}  // namespace
}  // namespace kelvara::geometry
