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
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double len = std::sqrt(dx * dx + dy * dy);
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
  const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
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

// Whether a box's sides run along the page's axes (every label but a side's length).
bool upright(const std::array<Pos, 4>& c) {
  return c[0].y == c[1].y && c[0].x == c[3].x && c[1].x == c[2].x && c[2].y == c[3].y;
}

constexpr double kHair = 1e-9;  // as the display list's own tests of overlap

// boxes_overlap and segment_meets_box with a short way for upright boxes, which are most of
// what a crowded figure tests: the same answers without the turned boxes' square roots.
bool overlap(const std::array<Pos, 4>& a, const std::array<Pos, 4>& b) {
  if (upright(a) && upright(b)) {
    const Rect ra = bounds_of(a), rb = bounds_of(b);
    return ra.left < rb.right - kHair && rb.left < ra.right - kHair && ra.top < rb.bottom - kHair &&
           rb.top < ra.bottom - kHair;
  }
  // Separating axes: the normals of both boxes' sides, as boxes_overlap has them.
  for (const auto* box : {&a, &b}) {
    for (std::size_t i = 0; i < 2; ++i) {
      const double ex = (*box)[i + 1].x - (*box)[i].x, ey = (*box)[i + 1].y - (*box)[i].y;
      const double len = std::sqrt(ex * ex + ey * ey);
      if (len == 0) continue;
      const double nx = -ey / len, ny = ex / len;
      double a_min = INFINITY, a_max = -INFINITY, b_min = INFINITY, b_max = -INFINITY;
      for (const Pos& p : a) {
        const double d = p.x * nx + p.y * ny;
        a_min = std::min(a_min, d);
        a_max = std::max(a_max, d);
      }
      for (const Pos& p : b) {
        const double d = p.x * nx + p.y * ny;
        b_min = std::min(b_min, d);
        b_max = std::max(b_max, d);
      }
      if (!(a_min < b_max - kHair && b_min < a_max - kHair)) return false;
    }
  }
  return true;
}

bool segment_meets(Pos from, Pos to, const std::array<Pos, 4>& box) {
  if (upright(box)) {
    const Rect r = bounds_of(box);
    if (std::max(from.x, to.x) <= r.left + kHair || std::min(from.x, to.x) >= r.right - kHair ||
        std::max(from.y, to.y) <= r.top + kHair || std::min(from.y, to.y) >= r.bottom - kHair) {
      return false;
    }
  } else {
    // The box's own axes, as segment_meets_box has them.
    for (std::size_t i = 0; i < 2; ++i) {
      const double ex = box[i + 1].x - box[i].x, ey = box[i + 1].y - box[i].y;
      const double len = std::sqrt(ex * ex + ey * ey);
      if (len == 0) continue;
      const double nx = -ey / len, ny = ex / len;
      const double s1 = from.x * nx + from.y * ny, s2 = to.x * nx + to.y * ny;
      double b_min = INFINITY, b_max = -INFINITY;
      for (const Pos& p : box) {
        const double d = p.x * nx + p.y * ny;
        b_min = std::min(b_min, d);
        b_max = std::max(b_max, d);
      }
      if (!(std::min(s1, s2) < b_max - kHair && b_min < std::max(s1, s2) - kHair)) return false;
    }
  }
  // The box's corners on both sides of the segment's line (or on it): they meet.
  const Pos d{to.x - from.x, to.y - from.y};
  const double len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len == 0) return true;
  double lo = INFINITY, hi = -INFINITY;
  for (const Pos& p : box) {
    const double side = ((p.x - from.x) * -d.y + (p.y - from.y) * d.x) / len;
    lo = std::min(lo, side);
    hi = std::max(hi, side);
  }
  return lo < -kHair && hi > kHair;
}

}  // namespace

std::array<Pos, 4> box_of(const Rect& r) {
  return {Pos{r.left, r.top}, Pos{r.right, r.top}, Pos{r.right, r.bottom}, Pos{r.left, r.bottom}};
}

LabelIndex::LabelIndex(const Rect& inner, double clearance)
    : inner_(inner), clearance_(clearance) {}

void LabelIndex::file(Kind kind, const std::array<Pos, 4>& shape, const Rect& bounds) {
  const auto id = static_cast<std::uint32_t>(items_.size());
  items_.push_back(Item{kind, shape, kind == Kind::kBox ? grow(shape, kLeaderClearance) : shape});
  tree_.insert(tree_box(bounds), id);
}

void LabelIndex::add_line(Pos a, Pos b) { file(Kind::kLine, {a, b, {}, {}}, bounds_of({a, b}, 2)); }

void LabelIndex::add_box(const std::array<Pos, 4>& corners) {
  file(Kind::kBox, corners, bounds_of(corners));
}

bool LabelIndex::text_free(const std::array<Pos, 4>& corners) const {
  const std::array<Pos, 4> box = grow(corners, clearance_);
  return !tree_.any(tree_box(bounds_of(box)), [&](std::uint32_t id) {
    const Item& item = items_[id];
    return item.kind == Kind::kBox ? overlap(item.shape, box)
                                   : segment_meets(item.shape[0], item.shape[1], box);
  });
}

bool LabelIndex::box_meets(const std::array<Pos, 4>& corners) const { return !text_free(corners); }

bool LabelIndex::leader_free(const Leader& leader, bool cross_lines) const {
  const Rect reach = grown(bounds_of({leader.from, leader.to}, 2), kLeaderClearance);
  return !tree_.any(tree_box(reach), [&](std::uint32_t id) {
    const Item& item = items_[id];
    switch (item.kind) {
      case Kind::kBox:
        return segment_meets(leader.from, leader.to, item.for_leaders);
      case Kind::kLine:
        if (cross_lines) return false;
        [[fallthrough]];
      case Kind::kLeader:
        return segments_near(leader.from, leader.to, item.shape[0], item.shape[1],
                             kLeaderClearance);
    }
    return false;
  });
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
