#include "registry_map/rings.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"

namespace kelvara::registry_map {

using geometry::distance;

RingResult build_ring(const std::vector<CurvePiece>& pieces,
                      const std::function<Position(std::int32_t)>& at) {
  RingResult result;
  if (pieces.empty()) {
    result.error = "線がありません";
    return result;
  }
  const auto same = [&](std::int32_t a, std::int32_t b) {
    return a == b || distance(at(a), at(b)) <= kSamePlace;
  };
  Ring& ring = result.ring;
  ring = *pieces.front().points;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::vector<std::int32_t>& c = *pieces[i].points;
    // The first curve's direction is known only from the second: turn it round when the
    // second continues from its start instead of its end.
    if (i == 1 && !same(ring.back(), c.front()) && !same(ring.back(), c.back()) &&
        (same(ring.front(), c.front()) || same(ring.front(), c.back()))) {
      std::reverse(ring.begin(), ring.end());
    }
    if (same(ring.back(), c.front())) {
      ring.insert(ring.end(), c.begin() + 1, c.end());
    } else if (same(ring.back(), c.back())) {
      ring.insert(ring.end(), c.rbegin() + 1, c.rend());
    } else {
      const double gap = std::min(distance(at(ring.back()), at(c.front())),
                                  distance(at(ring.back()), at(c.back())));
      result.error = "線 " + pieces[i].id + " が前の線 " + pieces[i - 1].id +
                     " につながりません（" + fmt_fixed(gap, 0, 3) + " m 離れています）";
      return result;
    }
  }
  if (!same(ring.front(), ring.back())) {
    result.error = "輪が閉じていません（始点と終点が " +
                   fmt_fixed(distance(at(ring.front()), at(ring.back())), 0, 3) +
                   " m 離れています）";
    return result;
  }
  ring.pop_back();
  // A point repeated in a row (a curve of one place) is one vertex.
  ring.erase(std::unique(ring.begin(), ring.end(), same), ring.end());
  while (ring.size() > 1 && same(ring.front(), ring.back())) ring.pop_back();
  if (ring.size() < 3) {
    result.error = "点が " + std::to_string(ring.size()) + " つしかありません（3 つ以上要ります）";
    return result;
  }
  return result;
}

}  // namespace kelvara::registry_map
