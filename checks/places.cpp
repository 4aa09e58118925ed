// Where the boundary points stand. Every boundary point gets a place: the smallest point number
// at exactly its coordinates, so that the topology sees one vertex where a file gives one place
// two numbers. Point numbers whose places lie within the same-point distance of each other are
// reported once per group: a surveyor has most likely registered one mark twice, and the two
// parcels that use the two numbers do not share that corner as the file intends.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "checks/internal.h"
#include "core/numeric.h"

namespace kelvara::checks::detail {
namespace {

struct Placed {
  Point at;  // survey coordinates
  std::int32_t point;
};

// Groups of places within reach of one another (a disjoint-set forest over the places).
class Groups {
 public:
  explicit Groups(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  std::size_t root(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) {
    a = root(a);
    b = root(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace

void place_points(Run& run) {
  const SurveyStore& s = run.store;
  run.place.assign(SurveyStore::idx(s.max_point_no) + 1, 0);
  std::vector<Placed> used;
  for (std::int32_t k = 1; k <= s.parcel_count; ++k) {
    for (const std::int32_t p : s.boundary(k)) {
      if (run.place[SurveyStore::idx(p)] != 0 || !usable_coordinates(s, p)) continue;
      run.place[SurveyStore::idx(p)] = p;
      used.push_back(Placed{survey_point(s, p), p});
    }
  }
  std::sort(used.begin(), used.end(), [](const Placed& a, const Placed& b) {
    return a.at.north != b.at.north ? a.at.north < b.at.north
           : a.at.east != b.at.east ? a.at.east < b.at.east
                                    : a.point < b.point;
  });

  // Distinct coordinates; the numbers at one of them take its smallest number as their place.
  std::vector<std::size_t> start;  // first index in `used` of each distinct place
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (i == 0 || used[i].at != used[i - 1].at) start.push_back(i);
    run.place[SurveyStore::idx(used[i].point)] = used[start.back()].point;
  }

  // Places within reach: ordered by X, then Y, so the candidates of a place are the next ones
  // with the same X and, in each following X within reach, a range of Y found by bisection.
  const double reach = run.options.same_point_distance * (1 + 1e-9) + 1e-12;
  Groups groups(start.size());
  bool any = start.size() < used.size();  // some place has two numbers
  const auto at = [&](std::size_t d) { return used[start[d]]; };
  for (std::size_t d = 0; d < start.size(); ++d) {
    const Placed a = at(d);
    std::size_t row = d + 1;
    while (row < start.size() && at(row).at.north - a.at.north <= reach) {
      // The run of places with this X.
      std::size_t row_end = row;
      while (row_end < start.size() && at(row_end).at.north == at(row).at.north) ++row_end;
      const auto first =
          std::partition_point(start.begin() + static_cast<std::ptrdiff_t>(row),
                               start.begin() + static_cast<std::ptrdiff_t>(row_end),
                               [&](std::size_t i) { return used[i].at.east < a.at.east - reach; });
      for (auto it = first; it != start.begin() + static_cast<std::ptrdiff_t>(row_end) &&
                            used[*it].at.east <= a.at.east + reach;
           ++it) {
        const Placed b = used[*it];
        if (geometry::distance(a.at, b.at) <= reach) {
          groups.join(d, static_cast<std::size_t>(it - start.begin()));
          any = true;
        }
      }
      row = row_end;
    }
  }
  if (!any) return;

  // Groups holding more than one point number, with the parcels that use their numbers.
  std::vector<std::vector<std::int32_t>> members(start.size());
  for (std::size_t d = 0; d < start.size(); ++d) {
    const std::size_t end = d + 1 < start.size() ? start[d + 1] : used.size();
    for (std::size_t i = start[d]; i < end; ++i) members[groups.root(d)].push_back(used[i].point);
  }
  std::vector<std::int32_t> group_of(SurveyStore::idx(s.max_point_no) + 1, -1);
  std::vector<std::size_t> reported;
  for (std::size_t d = 0; d < start.size(); ++d) {
    if (members[d].size() < 2) continue;
    for (const std::int32_t p : members[d]) {
      group_of[SurveyStore::idx(p)] = static_cast<std::int32_t>(reported.size());
    }
    reported.push_back(d);
  }
  const std::string within = plain_number_text(run.options.same_point_distance * 1000) + " mm 以内";
  std::vector<std::vector<std::int32_t>> users(reported.size());
  for (std::int32_t k = 1; k <= s.parcel_count; ++k) {
    for (const std::int32_t p : s.boundary(k)) {
      const std::int32_t g = group_of[SurveyStore::idx(p)];
      if (g >= 0 &&
          (users[SurveyStore::idx(g)].empty() || users[SurveyStore::idx(g)].back() != k)) {
        users[SurveyStore::idx(g)].push_back(k);
      }
    }
  }
  for (std::size_t g = 0; g < reported.size(); ++g) {
    std::vector<std::int32_t> points = members[reported[g]];
    std::sort(points.begin(), points.end());
    const std::vector<std::int32_t>& parcels = users[g];
    if (std::none_of(parcels.begin(), parcels.end(),
                     [&](std::int32_t k) { return run.is_selected(k); })) {
      continue;
    }
    Finding& f = run.add(FindingKind::kDuplicatePoint, parcels,
                         "点 " + points_text(points) + " が同じ位置（" + within +
                             "）にあります。同じ点を別の番号で重ねていないか確かめてください");
    run.locate(f, run.plane(points.front()));
    f.points = std::move(points);
  }
}

}  // namespace kelvara::checks::detail
