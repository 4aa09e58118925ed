#include "core/range_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/ordering.h"

namespace kelvara {
namespace {

constexpr double kFloatMax = std::numeric_limits<float>::max();

// Whether a double is held by a 32-bit float slot of the index as that float.
bool matches(double x, float f) { return std::fabs(x) <= kFloatMax && static_cast<float>(x) == f; }

// The distance test of kEveryNearPoint: whether a candidate at (xc, yc) lies within range of a
// point at (xp, yp). The two difference tests only spare the square root for pairs that are far
// apart on one side; the distance decides.
bool nearer_than_range(double xp, double yp, double xc, double yc, double range) {
  const double dx = xp - xc;
  const double dy = yp - yc;
  if (!(dx < range) || !(dy < range)) return false;
  return std::sqrt(dx * dx + dy * dy) < range;
}

// The distance test of kIndexWalk: the walk and its shortcut call this one function, so they
// compare the same floating-point expression. It differs from the one above only where the
// squares of the differences lose their precision (differences below about 1e-154 m), which no
// survey holds; the two are kept apart so that each output keeps exactly the points it found.
bool walk_within_range(double px, double py, double qx, double qy, double range) {
  const double dx = px - qx;
  const double dy = py - qy;
  return std::sqrt(dx * dx + dy * dy) < range;
}

}  // namespace

namespace {

// The one check of the X index (what x_index_usable says), filling on the way the slot of
// every point number (0 for none) and, when x is given, the exact X of every slot. The slots
// are read in their order, then the point table in its own.
bool read_x_index(const SurveyStore& store, std::vector<std::int32_t>& slot_of,
                  std::vector<double>* x) {
  const std::int32_t n = store.max_point_no;
  const auto slots = SurveyStore::idx(std::max(n, 0));
  if (n < 1 || store.xsort_x.size() <= slots || store.xsort_pt.size() <= slots ||
      store.pt_x.size() <= slots || store.pt_y.size() <= slots || store.pt_state.size() <= slots) {
    return false;
  }
  slot_of.assign(slots + 1, 0);
  if (x != nullptr) x->resize(slots + 1);
  float previous = std::numeric_limits<float>::infinity();
  for (std::int32_t s = 1; s <= n; ++s) {
    const float f = store.xsort_x[SurveyStore::idx(s)];
    if (!std::isfinite(f) || f > previous) return false;
    previous = f;
    const std::int32_t q = store.xsort_pt[SurveyStore::idx(s)];
    if (q < 0 || q > n) return false;
    if (q == 0) {  // a point number no record defined: the X of slot 0, as a load leaves it
      if (!matches(store.pt_x[0], f)) return false;
      if (x != nullptr) (*x)[SurveyStore::idx(s)] = store.pt_x[0];
    } else if (slot_of[SurveyStore::idx(q)] != 0) {
      return false;
    } else {
      slot_of[SurveyStore::idx(q)] = s;
    }
  }
  for (std::int32_t q = 1; q <= n; ++q) {
    const std::int32_t s = slot_of[SurveyStore::idx(q)];
    if (s == 0) {
      if (store.pt_state[SurveyStore::idx(q)] != kNoCoordinate) return false;
      continue;
    }
    const double xq = store.pt_x[SurveyStore::idx(q)];
    if (!matches(xq, store.xsort_x[SurveyStore::idx(s)])) return false;
    if (x != nullptr) (*x)[SurveyStore::idx(s)] = xq;
  }
  return true;
}

}  // namespace

bool x_index_usable(const SurveyStore& store) {
  std::vector<std::int32_t> slot_of;
  return read_x_index(store, slot_of, nullptr);
}

namespace {

// ---- kEveryNearPoint: a window of the index around each marked point

// A range candidate in the order of the X index, with its indexed X (a 32-bit float) and its
// exact coordinates side by side, so that a window of the index is read as one run of memory.
struct IndexedCandidate {
  float key;
  std::int32_t point;
  double x;
  double y;
};

std::vector<IndexedCandidate> indexed_candidates(const SurveyStore& store, const PointMarks& marks,
                                                 bool exclude) {
  std::vector<IndexedCandidate> out;
  for (std::int32_t i = 1; i <= store.max_point_no; ++i) {
    const std::int32_t c = store.xsort_pt[SurveyStore::idx(i)];
    if (c > 0 && marks.is_range_candidate(c, exclude)) {
      out.push_back({store.xsort_x[SurveyStore::idx(i)], c, store.pt_x[SurveyStore::idx(c)],
                     store.pt_y[SurveyStore::idx(c)]});
    }
  }
  return out;
}

// Marks every candidate near point p, walking the candidates whose indexed X lies within the
// range of p's X. The index holds X as 32-bit floats, which may differ from the exact X by up
// to 2^-24 of its magnitude; the window is widened by more than that (and by a little more
// for the rounding of the double differences), and the exact distance decides.
bool mark_near(const SurveyStore& store, PointMarks& marks,
               const std::vector<IndexedCandidate>& candidates, std::int32_t p, double range) {
  const double xp = store.pt_x[SurveyStore::idx(p)];
  const double yp = store.pt_y[SurveyStore::idx(p)];
  auto it = candidates.begin();
  auto end = candidates.end();
  // No window can be placed around an infinite X: such a point is compared with all.
  if (std::isfinite(xp)) {
    const double margin = range * 1e-12 + (std::fabs(xp) + 2 * range) * 0x1p-23 + 1e-30;
    const double high = xp + range + margin;
    const double low = xp - range - margin;
    it = std::partition_point(it, end,
                              [high](const IndexedCandidate& c) { return double{c.key} > high; });
    end = std::partition_point(it, end,
                               [low](const IndexedCandidate& c) { return double{c.key} >= low; });
  }
  bool found = false;
  for (; it != end; ++it) {
    if (nearer_than_range(xp, yp, it->x, it->y, range)) {
      marks.set(it->point, kFoundInRange);
      found = true;
    }
  }
  return found;
}

bool search_every_near_point(const SurveyStore& store, PointMarks& marks, double range,
                             bool exclude_parcel_points) {
  // No distance is less than a range of 0, a negative one or one that is no number.
  if (!(range > 0)) return false;
  order_x_index(store);
  if (!x_index_usable(store)) {
    return find_points_in_range_by_pairs(store, marks, range, exclude_parcel_points);
  }
  const std::vector<IndexedCandidate> candidates =
      indexed_candidates(store, marks, exclude_parcel_points);
  bool found = false;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (marks[p] != kSelectedBoundary) continue;
    found = mark_near(store, marks, candidates, p, range) || found;
  }
  return found;
}

// ---- kIndexWalk: the walk's windows found by bisection, the points near by a grid of cells

// The slots that the walk compares with one selected boundary point: first..end-1, empty
// when first is 0.
struct SlotWindow {
  std::int32_t first = 0;
  std::int32_t end = 0;
};

// The X index as the shortcut reads it. The index orders points by their X rounded to a
// 32-bit float, so the exact X of neighbouring slots may still be out of order where several
// points share one float. The tests of the walk are monotonic in the exact X, however; a slot
// whose float lies strictly above the float of a bound lies strictly above the bound itself.
// So a binary search on the floats finds where a test may first change, and the exact test,
// slot by slot from there, finds where the walk changes it: ties included.
class IndexView {
 public:
  explicit IndexView(const SurveyStore& store) : store_(store), n_(store.max_point_no) {}

  // Keeps the X of every slot at hand, and the slot of every point, for an index that
  // x_index_usable accepts (false for any other).
  bool load() { return read_x_index(store_, slot_of_, &x_); }

  // The slot of point q, 0 for a point the index does not hold.
  std::int32_t slot_of(std::size_t q) const { return q < slot_of_.size() ? slot_of_[q] : 0; }
  std::int32_t slots() const { return n_; }
  std::int32_t point(std::int32_t slot) const { return store_.xsort_pt[idx(slot)]; }
  double x(std::int32_t slot) const { return x_[idx(slot)]; }

  // The slots of the walk for a point at px, as the walk finds them.
  SlotWindow window(double px, double range) const {
    SlotWindow w;
    // The first slot decides whether the walk runs at all and whether it strides.
    if (px - x(1) > range) return w;
    w.first = 1;
    if (std::fabs(px - x(1)) > range) {
      // Probes at slots 1 + kSearchStride * m: the stride stops at the first probe that is
      // not above the window and steps back to the one before it.
      const std::int32_t probes = (n_ - 1) / kSearchStride;
      const float above = bound(px + range);
      std::int32_t lo = 1;
      std::int32_t hi = probes + 1;
      while (lo < hi) {  // first probe whose float is not above the bound
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (key(probe(mid)) > above) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      std::int32_t m = lo;
      while (m <= probes && px - x(probe(m)) <= -range) ++m;
      w.first = probe(m - 1);
    }
    // The walk ends at the first slot below the window.
    const float below = bound(px - range);
    std::int32_t lo = 1;
    std::int32_t hi = n_ + 1;
    while (lo < hi) {  // first slot whose float is not above the bound
      const std::int32_t mid = lo + (hi - lo) / 2;
      if (key(mid) > below) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    std::int32_t s = std::max(w.first, lo);
    while (s <= n_ && !(px - x(s) > range)) ++s;
    w.end = s;
    return w;
  }

 private:
  static constexpr double kFloatMax = std::numeric_limits<float>::max();

  static std::size_t idx(std::int32_t i) { return SurveyStore::idx(i); }
  static std::int32_t probe(std::int32_t m) { return 1 + kSearchStride * m; }
  float key(std::int32_t slot) const { return store_.xsort_x[idx(slot)]; }

  // A float at or above every X that lies below the computed value v in exact arithmetic:
  // one step up covers the rounding of v, and anything beyond the float range is +inf.
  static float bound(double v) {
    const double up = std::nextafter(v, std::numeric_limits<double>::infinity());
    if (up > kFloatMax) return std::numeric_limits<float>::infinity();
    // No indexed X lies below -kFloatMax: any float serves there.
    if (up < -kFloatMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(up);
  }

  const SurveyStore& store_;
  std::int32_t n_;
  std::vector<double> x_;              // X of the point in each slot
  std::vector<std::int32_t> slot_of_;  // slot of each point number, 0 for none
};

// Candidates of the search filed by square cells of the plane, so that each selected point
// looks only at the cells around it. A found candidate leaves its cell.
class CandidateGrid {
 public:
  struct Entry {
    double x;
    double y;
    std::int32_t slot;
    std::int32_t point;
  };

  // False when no grid can hold them: coordinates too far apart for one, or a range so small
  // that the squares of the distance test lose their precision.
  bool build(std::vector<Entry> entries, double min_x, double max_x, double min_y, double max_y,
             double range) {
    const double extent = std::max(max_x - min_x, max_y - min_y);
    if (!std::isfinite(extent) || !(range >= kSmallestRange)) return false;
    // A cell is a little wider than the range, so that a point nearer than the range lies in
    // the same cell or a neighbouring one, rounding included; a side has at most kCells + 1.
    cell_ = std::max(range * (1 + 1e-6), extent / kCells);
    min_x_ = min_x;
    min_y_ = min_y;
    columns_ = 1 + static_cast<std::int32_t>(std::min<double>(kCells, (max_x - min_x) / cell_));
    rows_ = 1 + static_cast<std::int32_t>(std::min<double>(kCells, (max_y - min_y) / cell_));
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    start_.assign(cells + 1, 0);
    for (const Entry& e : entries) ++start_[cell_of(e.x, e.y) + 1];
    for (std::size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    live_end_.assign(start_.begin(), start_.end() - 1);
    entries_.resize(entries.size());
    for (const Entry& e : entries) entries_[live_end_[cell_of(e.x, e.y)]++] = e;
    return true;
  }

  // Puts items in the order of the cells that hold them (a counting sort); place(item) gives
  // an item's x and y.
  template <class Item, class Place>
  void order_by_cell(std::vector<Item>& items, Place place) const {
    std::vector<std::uint32_t> start(start_.size(), 0);
    for (const Item& item : items) {
      const auto [x, y] = place(item);
      ++start[cell_of(x, y) + 1];
    }
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    std::vector<Item> ordered(items.size());
    for (const Item& item : items) {
      const auto [x, y] = place(item);
      ordered[start[cell_of(x, y)]++] = item;
    }
    items = std::move(ordered);
  }

  // Calls take(entry) for the live entries in the cells around (x, y); an entry for which it
  // returns true leaves the grid.
  template <class Take>
  void visit_near(double x, double y, Take take) {
    const std::int32_t cx = column(x);
    const std::int32_t cy = row(y);
    for (std::int32_t i = std::max(cx - 1, 0); i <= std::min(cx + 1, columns_ - 1); ++i) {
      for (std::int32_t j = std::max(cy - 1, 0); j <= std::min(cy + 1, rows_ - 1); ++j) {
        const std::size_t c = cell_index(i, j);
        std::uint32_t k = start_[c];
        while (k < live_end_[c]) {
          if (take(entries_[k])) {
            entries_[k] = entries_[--live_end_[c]];
          } else {
            ++k;
          }
        }
      }
    }
  }

 private:
  static constexpr std::int32_t kCells = 1024;
  // Above this a distance of at least the range squares to a normal number, which the test
  // never takes for less than the range.
  static constexpr double kSmallestRange = 1e-150;

  std::int32_t clamp_cell(double a, std::int32_t count) const {
    if (!(a > 0)) return 0;
    if (a >= count - 1) return count - 1;
    return static_cast<std::int32_t>(a);
  }
  std::int32_t column(double x) const { return clamp_cell((x - min_x_) / cell_, columns_); }
  std::int32_t row(double y) const { return clamp_cell((y - min_y_) / cell_, rows_); }
  std::size_t cell_index(std::int32_t i, std::int32_t j) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(rows_) +
           static_cast<std::size_t>(j);
  }
  std::size_t cell_of(double x, double y) const { return cell_index(column(x), row(y)); }

  double cell_ = 1;
  double min_x_ = 0;
  double min_y_ = 0;
  std::int32_t columns_ = 1;
  std::int32_t rows_ = 1;
  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> live_end_;
  std::vector<Entry> entries_;
};

bool search_by_walk(const SurveyStore& store, PointMarks& marks, double range,
                    bool exclude_parcel_points) {
  if (!(range > 0)) return false;
  order_x_index(store);
  IndexView index(store);
  if (!index.load())
    return find_points_in_range_by_walk(store, marks, range, exclude_parcel_points);
  // The walk compares a selected point only with the slots of its window, so a candidate is
  // found when it lies in the window of some selected point and nearer than the range to it.
  // Which selected point finds it does not matter: a found point is never a candidate again.
  // A point whose Y is no finite number is never within range of another.
  std::vector<CandidateGrid::Entry> candidates;
  // Y of the selected points by slot, no number where none is selected.
  std::vector<double> chosen(SurveyStore::idx(index.slots()) + 1,
                             std::numeric_limits<double>::quiet_NaN());
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -min_x;
  double min_y = min_x;
  double max_y = -min_x;
  for (std::int32_t q = 1; q <= store.max_point_no; ++q) {
    const std::int32_t s = index.slot_of(SurveyStore::idx(q));
    if (s == 0) continue;
    const double x = index.x(s);
    const double y = store.pt_y[SurveyStore::idx(q)];
    const bool selected_point = marks[q] == kSelectedBoundary;
    if (!(selected_point || marks.is_range_candidate(q, exclude_parcel_points)) ||
        !std::isfinite(y)) {
      continue;
    }
    if (selected_point) {
      chosen[SurveyStore::idx(s)] = y;
    } else {
      candidates.push_back({x, y, s, q});
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  // The selected points with their windows, found top to bottom, where one window's search
  // starts where the last one's ended.
  struct Selected {
    double x;
    double y;
    SlotWindow window;
  };
  std::vector<Selected> selected;
  for (std::int32_t s = 1; s <= index.slots(); ++s) {
    const double y = chosen[SurveyStore::idx(s)];
    if (std::isnan(y)) continue;
    const SlotWindow w = index.window(index.x(s), range);
    if (w.first != 0) selected.push_back({index.x(s), y, w});
  }
  if (selected.empty() || candidates.empty()) return false;

  // Each point stands in one slot, so an entry of the grid is a candidate until it is found.
  bool found = false;
  const auto take = [&marks, &found, range](const Selected& p, std::int32_t q, double qx,
                                            double qy) {
    if (!walk_within_range(p.x, p.y, qx, qy, range)) return false;
    marks.set(q, kFoundInRange);
    found = true;
    return true;
  };
  CandidateGrid grid;
  if (!grid.build(std::move(candidates), min_x, max_x, min_y, max_y, range)) {
    for (const Selected& p : selected) {  // each window slot by slot
      for (std::int32_t j = p.window.first; j < p.window.end; ++j) {
        const std::int32_t q = index.point(j);
        if (marks.is_range_candidate(q, exclude_parcel_points)) {
          take(p, q, index.x(j), store.pt_y[SurveyStore::idx(q)]);
        }
      }
    }
    return found;
  }
  // Cell by cell, so that neighbouring points look at the same cells one after the other.
  grid.order_by_cell(selected, [](const Selected& p) { return std::pair{p.x, p.y}; });
  for (const Selected& p : selected) {
    grid.visit_near(p.x, p.y, [&](const CandidateGrid::Entry& e) {
      return e.slot >= p.window.first && e.slot < p.window.end && take(p, e.point, e.x, e.y);
    });
  }
  return found;
}

}  // namespace

bool find_points_in_range_by_pairs(const SurveyStore& store, PointMarks& marks, double range,
                                   bool exclude_parcel_points) {
  std::vector<std::int32_t> candidates;
  for (std::int32_t c = 1; c <= store.max_point_no; ++c) {
    if (marks.is_range_candidate(c, exclude_parcel_points)) candidates.push_back(c);
  }
  bool found = false;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (marks[p] != kSelectedBoundary) continue;
    const double xp = store.pt_x[SurveyStore::idx(p)];
    const double yp = store.pt_y[SurveyStore::idx(p)];
    for (const std::int32_t c : candidates) {
      if (nearer_than_range(xp, yp, store.pt_x[SurveyStore::idx(c)],
                            store.pt_y[SurveyStore::idx(c)], range)) {
        marks.set(c, kFoundInRange);
        found = true;
      }
    }
  }
  return found;
}

bool find_points_in_range_by_walk(const SurveyStore& store, PointMarks& marks, double range,
                                  bool exclude_parcel_points) {
  if (!(range > 0)) return false;
  order_x_index(store);
  const std::int32_t slots = store.max_point_no;
  const auto x_of = [&store](std::int32_t point) { return store.pt_x[SurveyStore::idx(point)]; };
  const auto point_at = [&store](std::int32_t slot) {
    return store.xsort_pt[SurveyStore::idx(slot)];
  };

  bool found = false;
  for (std::int32_t i = 1; i <= slots; ++i) {
    const std::int32_t p = point_at(i);
    if (marks[p] != kSelectedBoundary) continue;
    const double px = x_of(p);
    const double py = store.pt_y[SurveyStore::idx(p)];
    // The index runs from the largest X down: the scan stops at the first point below p's
    // window. From the top it first strides over the points far above the window; the stride
    // lands on the last probed slot still above it, and the scan goes on slot by slot.
    for (std::int32_t j = 1; j <= slots; ++j) {
      std::int32_t q = point_at(j);
      if (px - x_of(q) > range) break;
      if (j == 1 && std::fabs(px - x_of(q)) > range) {
        std::int32_t k = j + kSearchStride;
        while (k <= slots && px - x_of(point_at(k)) <= -range) k += kSearchStride;
        j = std::max(k - kSearchStride, 1);
        q = point_at(j);
      }
      if (!marks.is_range_candidate(q, exclude_parcel_points)) continue;
      if (walk_within_range(px, py, x_of(q), store.pt_y[SurveyStore::idx(q)], range)) {
        marks.set(q, kFoundInRange);
        found = true;
      }
    }
  }
  return found;
}

bool find_points_in_range(const SurveyStore& store, PointMarks& marks, RangePolicy policy,
                          double range, bool exclude_parcel_points) {
  switch (policy) {
    case RangePolicy::kEveryNearPoint:
      return search_every_near_point(store, marks, range, exclude_parcel_points);
    case RangePolicy::kIndexWalk:
      return search_by_walk(store, marks, range, exclude_parcel_points);
  }
  return false;
}

}  // namespace kelvara
