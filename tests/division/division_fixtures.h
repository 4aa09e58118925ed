#pragma once
// Small surveys for the division's tests: a rectangle beside its neighbour, an L and a U, as
// SIMA lines.
#include <string>
#include <vector>

namespace kelvara::testing {

struct Pt {
  const char* name;
  double x, y;
};
struct Lot {
  const char* name;
  std::vector<int> points;  // 1-based into the points
};

inline std::vector<std::string> sima_lines(const std::vector<Pt>& pts,
                                           const std::vector<Lot>& lots) {
  std::vector<std::string> lines{"G00,01,division,", "A00,"};
  for (std::size_t i = 0; i < pts.size(); ++i) {
    lines.push_back("A01," + std::to_string(i + 1) + "," + pts[i].name + "," +
                    std::to_string(pts[i].x) + "," + std::to_string(pts[i].y) + ",0.000,");
  }
  lines.push_back("A99,");
  for (std::size_t k = 0; k < lots.size(); ++k) {
    lines.push_back("D00," + std::to_string(k + 1) + "," + lots[k].name + ",1,");
    for (const int p : lots[k].points) {
      lines.push_back("B01," + std::to_string(p) + "," + pts[static_cast<std::size_t>(p - 1)].name +
                      ",");
    }
    lines.push_back("D99,");
  }
  return lines;
}

// Rectangle 20 m (north) by 30 m (east) and its neighbour to the east; a road line south.
inline const std::vector<Pt> kTwoPts = {{"K1", 0, 0},  {"K2", 0, 30}, {"K3", 20, 30},
                                        {"K4", 20, 0}, {"K5", 0, 50}, {"K6", 20, 50},
                                        {"R1", -5, 0}, {"R2", -5, 30}};
inline const std::vector<Lot> kTwoLots = {{"101", {1, 2, 3, 4}}, {"102", {2, 5, 6, 3}}};

// An L: arms of 10 m by 4 m along each axis from the corner L1; a line X1-X2 at 45° south-west.
inline const std::vector<Pt> kLPts = {{"L1", 0, 0},  {"L2", 0, 10}, {"L3", 4, 10}, {"L4", 4, 4},
                                      {"L5", 10, 4}, {"L6", 10, 0}, {"X1", -3, 0}, {"X2", 0, -3}};
// A U open to the north: arms 3 m wide, 7 m long; a line X1-X2 north of it.
inline const std::vector<Pt> kUPts = {{"U1", 0, 0},  {"U2", 0, 9}, {"U3", 10, 9}, {"U4", 10, 6},
                                      {"U5", 3, 6},  {"U6", 3, 3}, {"U7", 10, 3}, {"U8", 10, 0},
                                      {"X1", 12, 0}, {"X2", 12, 9}};

}  // namespace kelvara::testing
