#pragma once
// The placing of labels on a figure. A label is a text box and, when it stands off the thing
// it names, the thin leader drawn to it: one candidate. Before a candidate is taken both its
// parts are tested against everything already on the figure (the lines, the marks, the north
// arrow, the other labels and their leaders), and when it is taken both are filed, so that a
// later label keeps off an earlier label's leader as it keeps off its text. What is on the
// figure is found through an R-tree of boxes: a test costs by what lies near the candidate,
// not by how much the figure holds.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/sheet.h"
#include "geometry/box_tree.h"

namespace kelvara::drawing {

struct Leader {
  Pos from;  // at the thing named (off its mark)
  Pos to;    // the label's anchor
};

struct Candidate {
  Text text;
  std::optional<Leader> leader;
  // A lot's 地番 set outside a lot too narrow for it points into the lot: its leader crosses
  // the lot's own side. Every other leader keeps off the lines.
  bool leader_crosses_lines = false;
};

class LabelIndex {
 public:
  // Labels must lie inside `inner`; a label's box keeps `clearance` from what it avoids.
  LabelIndex(const Rect& inner, double clearance);

  // A line drawn on the figure (a side, a neighbour's side).
  void add_line(Pos a, Pos b);
  // A box to keep clear (a corner mark, the north arrow).
  void add_box(const std::array<Pos, 4>& corners);

  // Whether a box grown by the clearance meets anything filed.
  bool box_meets(const std::array<Pos, 4>& corners) const;
  // Whether a leader meets nothing filed (lines aside when it may cross them). A leader that
  // does not leaves every longer one in its direction blocked too: a caller may stop there.
  bool leader_free(const Leader& leader, bool cross_lines) const;
  // Whether the candidate lies inside the figure and its box and leader meet nothing filed.
  bool free(const Candidate& candidate) const;
  // Takes the candidate when it is free: files its box and leader and puts its text and its
  // leader (Role::kLeader, ending at the text's anchor) on the sheet. False when not free.
  bool take(const Candidate& candidate, Sheet& sheet);

 private:
  enum class Kind : std::uint8_t { kLine, kLeader, kBox };
  struct Item {
    Kind kind = Kind::kBox;
    std::array<Pos, 4> shape{};        // a segment's two ends, or a box's four corners
    std::array<Pos, 4> for_leaders{};  // a box grown by the room a leader keeps from it
  };
  void file(Kind kind, const std::array<Pos, 4>& shape, const Rect& bounds);
  bool text_free(const std::array<Pos, 4>& corners) const;

  Rect inner_;
  double clearance_;
  std::vector<Item> items_;
  geometry::BoxTree<std::uint32_t> tree_;
};

// The corners of a rectangle in the order a text's box has them.
std::array<Pos, 4> box_of(const Rect& r);

}  // namespace kelvara::drawing
