#include "drawing/labels.h"

#include <algorithm>
#include <cmath>

namespace kelvara::drawing {
namespace {

// A leader keeps this far (mm) from other lines and boxes: less than a label's clearance, as a
// hair line beside a text or a line still reads as apart.
constexpr double kLeaderClearance = 0.15;

Rect bounds_of(const std::array<Pos, 4>& c, std::size_t count = 4) {
  Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (std::size_t i = 0; i < count; ++i) {
    r.left = std::min(r.left, c[i].x);
    r.top = std::min(r.top, c[i].y);
    r.right = std::max(r.right, c[i].x);
    r.bottom = std::max(r.bottom, c[i].y);
  }
  return r;
}

Rect grown(Rect r, double d) { return Rect{r.left - d, r.top - d, r.right + d, r.bottom + d}; }

// The page's x and y as the tree's east and north (any axis-aligned boxes will do).
geometry::Box tree_box(const Rect& r) { return geometry::Box{r.top, r.left, r.bottom, r.right}; }

// A turned box grown by d along its own axes.
std::array<Pos, 4> grow(const std::array<Pos, 4>& c, double d) {
  const auto unit = [](Pos from, Pos to) {
    const double len = std::hypot(to.x - from.x, to.y - from.y);
    return len > 0 ? Pos{(to.x - from.x) / len, (to.y - from.y) / len} : Pos{1, 0};
  };
  const Pos u = unit(c[0], c[1]), v = unit(c[0], c[3]);
  const auto shift = [&](Pos p, double su, double sv) {
    return Pos{p.x + u.x * su + v.x * sv, p.y + u.y * su + v.y * sv};
  };
  return {shift(c[0], -d, -d), shift(c[1], d, -d), shift(c[2], d, d), shift(c[3], -d, d)};
}

double cross(Pos o, Pos a, Pos b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double point_segment(Pos p, Pos a, Pos b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t =
      len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether two segments cross or come within d of each other.
bool segments_near(Pos a, Pos b, Pos c, Pos d, double reach) {
  const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
    return true;
  }
  return std::min({point_segment(a, c, d), point_segment(b, c, d), point_segment(c, a, b),
                   point_segment(d, a, b)}) < reach;
}

}  // namespace

std::array<Pos, 4> box_of(const Rect& r) {
  return {Pos{r.left, r.top}, Pos{r.right, r.top}, Pos{r.right, r.bottom}, Pos{r.left, r.bottom}};
}

LabelIndex::LabelIndex(Rect inner, double clearance) : inner_(inner), clearance_(clearance) {}

void LabelIndex::file(Kind kind, const std::array<Pos, 4>& shape, Rect bounds) {
  const auto id = static_cast<std::uint32_t>(items_.size());
  items_.push_back(Item{kind, shape});
  tree_.insert(tree_box(bounds), id);
}

void LabelIndex::add_line(Pos a, Pos b) { file(Kind::kLine, {a, b, {}, {}}, bounds_of({a, b}, 2)); }

void LabelIndex::add_box(const std::array<Pos, 4>& corners) {
  file(Kind::kBox, corners, bounds_of(corners));
}

bool LabelIndex::text_free(const std::array<Pos, 4>& corners) const {
  const std::array<Pos, 4> box = grow(corners, clearance_);
  bool hit = false;
  tree_.query(tree_box(bounds_of(box)), [&](std::uint32_t id) {
    if (hit) return;
    const Item& item = items_[id];
    hit = item.kind == Kind::kBox ? boxes_overlap(item.shape, box)
                                  : segment_meets_box(item.shape[0], item.shape[1], box);
  });
  return !hit;
}

bool LabelIndex::box_meets(const std::array<Pos, 4>& corners) const { return !text_free(corners); }

bool LabelIndex::leader_free(const Leader& leader, bool cross_lines) const {
  bool hit = false;
  const Rect reach = grown(bounds_of({leader.from, leader.to}, 2), kLeaderClearance);
  tree_.query(tree_box(reach), [&](std::uint32_t id) {
    if (hit) return;
    const Item& item = items_[id];
    switch (item.kind) {
      case Kind::kBox:
        hit = segment_meets_box(leader.from, leader.to, grow(item.shape, kLeaderClearance));
        break;
      case Kind::kLine:
        if (cross_lines) break;
        [[fallthrough]];
      case Kind::kLeader:
        hit = segments_near(leader.from, leader.to, item.shape[0], item.shape[1], kLeaderClearance);
        break;
    }
  });
  return !hit;
}

bool LabelIndex::free(const Candidate& c) const {
  if (!inner_.contains(c.text.bounds) || !text_free(c.text.corners)) return false;
  if (!c.leader) return true;
  // The leader must not run through its own text either: it ends on the text's side that faces
  // the thing named.
  const Leader& l = *c.leader;
  const Pos before{l.to.x + (l.from.x - l.to.x) * 1e-3, l.to.y + (l.from.y - l.to.y) * 1e-3};
  if (inner_.contains(l.from) && leader_free(l, c.leader_crosses_lines) &&
      !segment_meets_box(l.from, before, grow(c.text.corners, -1e-6))) {
    return true;
  }
  return false;
}

bool LabelIndex::take(const Candidate& c, Sheet& sheet) {
  if (!free(c)) return false;
  file(Kind::kBox, c.text.corners, c.text.bounds);
  sheet.texts.push_back(c.text);
  if (c.leader) {
    file(Kind::kLeader, {c.leader->from, c.leader->to, {}, {}},
         bounds_of({c.leader->from, c.leader->to}, 2));
    sheet.strokes.push_back(
        Stroke{{c.leader->from, c.leader->to}, false, kThinLine, Dash::kSolid, Role::kLeader});
  }
  return true;
}

}  // namespace kelvara::drawing
