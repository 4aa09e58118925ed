#pragma once
// Points and rings written in a test as pairs of coordinates in survey order (X the northing,
// then Y the easting), for any point type whose two members come in that order.
#include <initializer_list>
#include <utility>
#include <vector>

namespace kelvara::testing {

template <typename P>
std::vector<P> points(std::initializer_list<std::pair<double, double>> pairs) {
  std::vector<P> out;
  out.reserve(pairs.size());
  for (const auto& [first, second] : pairs) out.push_back(P{first, second});
  return out;
}

}  // namespace kelvara::testing
