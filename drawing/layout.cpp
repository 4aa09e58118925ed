#include "drawing/layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>

#include "core/land_area.h"
#include "core/numeric.h"
#include "core/parcel_list.h"
#include "drawing/labels.h"
#include "geometry/box_tree.h"
#include "geometry/label_point.h"
#include "geometry/ring.h"
#ifdef KELVARA_DRAWING_CHECKS
#include "checks/lot_faults.h"
#endif

namespace kelvara::drawing {
namespace {

using geometry::Point;

// The page: a wider margin on the binding side, the frame 0.2 mm.
constexpr double kBindingMargin = 20;
constexpr double kMargin = 10;
// Text sizes (em height, mm).
constexpr double kTitleSize = 7;
constexpr double kTableSize = 2.5;
constexpr double kRowHeight = 4;
constexpr double kCornerSize = 2.2;
constexpr double kLengthSize = 2.0;
constexpr double kLotSize = 4.5;
constexpr double kNeighbourSize = 3.2;
// A lot's 地番 is set no smaller than this: in a lot too narrow for it, it stands outside with a
// leader.
constexpr double kSmallestLotSize = 3.5;
// Sides in a row whose directions differ by less than this (radians) are one straight line.
constexpr double kStraight = 0.5 * std::numbers::pi / 180;
// Room kept round the figure for its labels, and the space a label keeps from what it avoids.
constexpr double kFigureMargin = 12;
constexpr double kClearance = 0.3;
// Corners of the survey are the same point within this (metres); a map parcel touches a lot
// within the larger tolerance, the map's own precision being coarser.
constexpr double kSameCorner = 0.0005;
constexpr double kMapTouch = 0.3;

// ---- geometry on the page ---------------------------------------------------------------

double dist_to_segment(const Point& p, const Point& a, const Point& b) {
  const double dn = b.north - a.north, de = b.east - a.east;
  const double len2 = dn * dn + de * de;
  double t = len2 > 0 ? ((p.north - a.north) * dn + (p.east - a.east) * de) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.north - (a.north + t * dn), p.east - (a.east + t * de));
}

bool segments_cross(const Point& a, const Point& b, const Point& c, const Point& d) {
  const auto side = [](const Point& o, const Point& p, const Point& q) {
    return (p.east - o.east) * (q.north - o.north) - (p.north - o.north) * (q.east - o.east);
  };
  const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Whether two outlines share a corner or a piece of a side, within tolerance metres.
bool touching(const std::vector<Point>& a, const std::vector<Point>& b, double tolerance) {
  if (a.size() < 2 || b.size() < 2) return false;
  geometry::Box ba, bb;
  for (const Point& p : a) ba.add(p);
  for (const Point& p : b) bb.add(p);
  if (!ba.grown(tolerance).meets(bb)) return false;
  const auto near_outline = [&](const Point& p, const std::vector<Point>& ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      if (dist_to_segment(p, ring[i], ring[(i + 1) % ring.size()]) <= tolerance) return true;
    }
    return false;
  };
  for (const Point& p : a) {
    if (bb.grown(tolerance).contains(p) && near_outline(p, b)) return true;
  }
  for (const Point& p : b) {
    if (ba.grown(tolerance).contains(p) && near_outline(p, a)) return true;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (segments_cross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
    }
  }
  return false;
}

// Clips a segment to a rectangle (Liang-Barsky); false when nothing of it is inside.
bool clip(Pos& a, Pos& b, const Rect& r) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.left, r.right - a.x, a.y - r.top, r.bottom - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const double t = q[i] / p[i];
      if (p[i] < 0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
    }
  }
  if (t0 > t1) return false;
  const Pos from{a.x + t0 * dx, a.y + t0 * dy};
  const Pos to{a.x + t1 * dx, a.y + t1 * dy};
  a = from;
  b = to;
  return true;
}

std::string metres_text(double metres) { return fmt_fixed(metres, 0, 3); }

// ---- tables -----------------------------------------------------------------------------

struct Column {
  std::string title;
  bool right = false;  // numbers are set flush right
};

struct Table {
  std::string caption;
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  // Rows of a label spanning all but the last column, and a value in the last (the sums).
  std::vector<std::pair<std::string, std::string>> totals;
};

std::vector<double> column_widths(const Table& t) {
  std::vector<double> w(t.columns.size(), 0);
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    w[c] = text_width(t.columns[c].title, kTableSize);
    for (const auto& row : t.rows) {
      if (c < row.size()) w[c] = std::max(w[c], text_width(row[c], kTableSize));
    }
  }
  double spanned = 0;
  for (const auto& [label, value] : t.totals) {
    spanned = std::max(spanned, text_width(label, kTableSize));
    w.back() = std::max(w.back(), text_width(value, kTableSize));
  }
  for (double& x : w) x += 2.0;  // 1 mm each side
  double first = 0;
  for (std::size_t c = 0; c + 1 < w.size(); ++c) first += w[c];
  if (spanned + 2.0 > first && w.size() > 1) w[0] += spanned + 2.0 - first;
  return w;
}

// Draws rows [from, to) of the table (and the sums when to is the end) at top-left; the
// caption above, the column titles in the first row. Returns the height used.
double draw_table(Sheet& sheet, const Table& t, const std::vector<double>& w, std::size_t from,
                  std::size_t to, bool totals, Pos at, bool continued) {
  double width = 0;
  for (const double x : w) width += x;
  double y = at.y;
  sheet.texts.push_back(place(t.caption + (continued ? "（続き）" : ""), kTableSize,
                              Pos{at.x, y + 0.5}, Anchor::kTopLeft, 0, Role::kTable));
  y += kRowHeight;
  const double top = y;
  const auto row_texts = [&](const std::vector<std::string>& cells, double row_top) {
    double x = at.x;
    for (std::size_t c = 0; c < w.size() && c < cells.size(); ++c) {
      if (!cells[c].empty()) {
        const bool right = t.columns[c].right;
        sheet.texts.push_back(place(cells[c], kTableSize,
                                    Pos{right ? x + w[c] - 1 : x + 1, row_top + 0.75},
                                    right ? Anchor::kTopRight : Anchor::kTopLeft, 0, Role::kTable));
      }
      x += w[c];
    }
  };
  std::vector<std::string> titles;
  for (const Column& c : t.columns) titles.push_back(c.title);
  row_texts(titles, y);
  y += kRowHeight;
  const double header_bottom = y;
  for (std::size_t r = from; r < to; ++r) {
    row_texts(t.rows[r], y);
    y += kRowHeight;
  }
  const double body_bottom = y;
  if (totals) {
    for (const auto& [label, value] : t.totals) {
      sheet.texts.push_back(
          place(label, kTableSize, Pos{at.x + 1, y + 0.75}, Anchor::kTopLeft, 0, Role::kTable));
      sheet.texts.push_back(place(value, kTableSize, Pos{at.x + width - 1, y + 0.75},
                                  Anchor::kTopRight, 0, Role::kTable));
      y += kRowHeight;
    }
  }
  // Rules: the outline, under the titles, between the columns, above the sums.
  const auto rule = [&](Pos a, Pos b) {
    sheet.strokes.push_back(Stroke{{a, b}, false, kThinLine, Dash::kSolid, Role::kFrame});
  };
  sheet.strokes.push_back(Stroke{{{at.x, top}, {at.x + width, top}, {at.x + width, y}, {at.x, y}},
                                 true,
                                 kThinLine,
                                 Dash::kSolid,
                                 Role::kFrame});
  rule({at.x, header_bottom}, {at.x + width, header_bottom});
  double x = at.x;
  for (std::size_t c = 0; c + 1 < w.size(); ++c) {
    x += w[c];
    rule({x, top}, {x, body_bottom});
  }
  if (totals && !t.totals.empty()) {
    rule({at.x, body_bottom}, {at.x + width, body_bottom});
    rule({x, body_bottom}, {x, y});
  }
  return y - at.y;
}

// ---- the sheets -------------------------------------------------------------------------

struct Page {
  double width = kB4Long, height = kB4Short;
  Rect frame, figure, tables;
};

Page page_for(bool portrait) {
  Page p;
  if (portrait) std::swap(p.width, p.height);
  p.frame = Rect{kBindingMargin, kMargin, p.width - kMargin, p.height - kMargin};
  if (portrait) {
    const double mid = (p.frame.top + p.frame.bottom) / 2;
    p.figure = Rect{p.frame.left, p.frame.top, p.frame.right, mid};
    p.tables = Rect{p.frame.left, mid, p.frame.right, p.frame.bottom};
  } else {
    const double mid = (p.frame.left + p.frame.right) / 2;
    p.tables = Rect{p.frame.left, p.frame.top, mid, p.frame.bottom};
    p.figure = Rect{mid, p.frame.top, p.frame.right, p.frame.bottom};
  }
  return p;
}

Sheet blank_sheet(const Page& page, bool portrait) {
  Sheet s;
  s.width = page.width;
  s.height = page.height;
  s.portrait = portrait;
  s.figure = page.figure;
  s.tables = page.tables;
  const Rect& f = page.frame;
  s.strokes.push_back(
      Stroke{{{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom}},
             true,
             kMaxLineWidth,
             Dash::kSolid,
             Role::kFrame});
  if (portrait) {
    s.strokes.push_back(Stroke{{{f.left, page.figure.bottom}, {f.right, page.figure.bottom}},
                               false,
                               kMaxLineWidth,
                               Dash::kSolid,
                               Role::kFrame});
  } else {
    s.strokes.push_back(Stroke{{{page.figure.left, f.top}, {page.figure.left, f.bottom}},
                               false,
                               kMaxLineWidth,
                               Dash::kSolid,
                               Role::kFrame});
  }
  return s;
}

// The title block at the top of the tables' half; returns its bottom.
double draw_title(Sheet& sheet, const Rect& half, const DrawingInput& input,
                  const DrawingInfo& info, int scale) {
  const double left = half.left + 4, right = half.right - 4;
  double y = half.top + 3;
  sheet.texts.push_back(
      place("地積測量図", kTitleSize, Pos{(left + right) / 2, y}, Anchor::kTop, 0, Role::kTitle));
  y += kTitleSize + 3;
  std::string lots;
  for (const Lot& lot : input.lots) lots += (lots.empty() ? "" : "、") + lot.number;
  std::vector<std::pair<std::string, std::string>> rows = {
      {"地番区域", info.district},
      {"地番", lots},
  };
  // A division's drawing names the land the pieces came from: the lot before it and its
  // registered area, under the pieces' 地番.
  if (!blank_value(info.divided_lot)) rows.emplace_back("分筆前の地番", info.divided_lot);
  if (!info.divided_area.empty()) rows.emplace_back("分筆前の地積", info.divided_area + " ㎡");
  rows.insert(rows.end(), {
                              {"縮尺", scale > 0 ? "1/" + std::to_string(scale) : ""},
                              {"座標系", zone_text(info.zone)},
                              {"測量年月日", info.surveyed ? era_date_text(*info.surveyed) : ""},
                              {"作成年月日", info.drawn ? era_date_text(*info.drawn) : ""},
                              {"申請人", info.applicant},
                              {"作成者", info.author},
                          });
  const double label_width = 24;
  const double top = y;
  for (const auto& [label, value] : rows) {
    sheet.texts.push_back(
        place(label, kTableSize, Pos{left + 1.5, y + 0.75}, Anchor::kTopLeft, 0, Role::kTable));
    if (!value.empty()) {
      // A long value is set smaller to stay in its cell.
      const double room = right - (left + label_width) - 3;
      const double size = std::min(kTableSize, room * 2 / std::max(1, text_columns(value)));
      sheet.texts.push_back(place(value, size,
                                  Pos{left + label_width + 1.5, y + 0.75 + (kTableSize - size) / 2},
                                  Anchor::kTopLeft, 0, Role::kTable));
    }
    y += kRowHeight;
    sheet.strokes.push_back(
        Stroke{{{left, y}, {right, y}}, false, kThinLine, Dash::kSolid, Role::kFrame});
  }
  sheet.strokes.push_back(Stroke{{{left, top}, {right, top}, {right, y}, {left, y}},
                                 true,
                                 kThinLine,
                                 Dash::kSolid,
                                 Role::kFrame});
  sheet.strokes.push_back(Stroke{{{left + label_width, top}, {left + label_width, y}},
                                 false,
                                 kThinLine,
                                 Dash::kSolid,
                                 Role::kFrame});
  return y;
}

// The figure: the lots, their neighbours, corner marks and every label.
class Figure {
 public:
  Figure(const DrawingInput& input, const DrawingInfo& info, int scale, const Rect& area,
         Sheet& sheet, std::vector<std::string>& notes, std::vector<std::string>& missing)
      : input_(input),
        info_(info),
        scale_(scale),
        area_(area),
        inner_{area.left + 1.5, area.top + 1.5, area.right - 1.5, area.bottom - 1.5},
        sheet_(sheet),
        notes_(notes),
        missing_(missing),
        index_(inner_, kClearance) {}

  // The page place of a survey point.
  Pos page(const Point& p) const {
    return Pos{centre_.x + (p.east - middle_.east) * 1000 / scale_,
               centre_.y - (p.north - middle_.north) * 1000 / scale_};
  }
  // The survey point of a page place.
  Point survey(const Pos& p) const {
    return Point{middle_.north - (p.y - centre_.y) * scale_ / 1000,
                 middle_.east + (p.x - centre_.x) * scale_ / 1000};
  }

  void draw(const geometry::Box& extent) {
    middle_ = extent.centre();
    centre_ = Pos{(area_.left + area_.right) / 2, (area_.top + area_.bottom) / 2};
    for (const Lot& lot : input_.lots) {
      std::vector<Point> ring;
      for (const Corner& c : lot.corners) ring.push_back(c.at);
      // The sense of the ring as the page shows it (x east, y north): +1 counter-clockwise.
      sense_.push_back(geometry::twice_signed_area(ring) < 0 ? -1.0 : 1.0);
      rings_.push_back(std::move(ring));
    }
    find_neighbours();
    draw_lots();
    draw_neighbour_lines();
    draw_control_points();
    place_north_arrow();
    place_lot_numbers();
    place_corner_labels();
    place_side_lengths();
    place_neighbour_numbers();
    if (!unplaced_corners_.empty()) {
      notes_.push_back(std::to_string(unplaced_corners_.size()) +
                       " 点の点名を図の中に置く場所がありません（座標一覧を見てください）");
    }
  }

  // Sides whose length found no place on the figure (listed in a table instead).
  const std::vector<std::array<std::string, 3>>& unplaced_sides() const { return unplaced_sides_; }
  // Labels that found no place on the figure, each its kind and its text (the sheet lists them).
  const std::vector<std::array<std::string, 2>>& unplaced_labels() const {
    return unplaced_labels_;
  }

 private:
  struct Side {
    Point a, b;
    std::string from, to;
    bool split = false;     // shared by two of the drawn lots
    bool walk_in = false;   // walked out and back by one lot: the way to a hole, no boundary
    int lot = 0;            // the first lot that has it
    double text_angle = 0;  // the angle its length is written at (degrees, as Text::angle)
  };
  struct LabelledCorner {
    const Corner* corner;
    double outward;  // radians, counter-clockwise from east on the page
  };

  void find_neighbours() {
    for (const auto* list : {&input_.survey, &input_.map}) {
      const bool map = list == &input_.map;
      for (const Neighbour& n : *list) {
        if (n.ring.size() < 3) continue;
        // A map parcel of a 地番 the survey has is that lot as the map shows it: the survey's
        // outline stands for it.
        if (map && survey_has(n.number)) continue;
        for (const auto& ring : rings_) {
          if (touching(ring, n.ring, map ? kMapTouch : kSameCorner)) {
            // A map parcel that covers the lot itself is the lot as the map has it.
            if (map && geometry::inside_ring(n.ring, geometry::label_point(ring))) break;
            neighbours_.push_back(&n);
            from_map_.push_back(map);
            break;
          }
        }
      }
    }
  }

  // Whether the survey holds the lot (by the one rule of lot identity: the map's 26番103 is the
  // survey's 26-103), so that one piece of land is never named twice.
  bool survey_has(const std::string& number) const {
    const std::string key = lot_identity(number);
    for (const Lot& lot : input_.lots) {
      if (lot_identity(lot.number) == key) return true;
    }
    for (const Neighbour& n : input_.survey) {
      if (lot_identity(n.number) == key) return true;
    }
    return false;
  }

  // The direction (radians, counter-clockwise from east on the page) that bisects the corner's
  // outer angle in its lot: the sum of the outward normals of its two sides; a spike's tip
  // points on along its side.
  double outward(std::size_t lot, std::size_t i) const {
    const auto& cs = input_.lots[lot].corners;
    const std::size_t n = cs.size();
    const Point& p = cs[i].at;
    const Point& prev = cs[(i + n - 1) % n].at;
    const Point& next = cs[(i + 1) % n].at;
    const auto unit = [](double x, double y) {
      const double len = std::hypot(x, y);
      return len > 0 ? std::array<double, 2>{x / len, y / len} : std::array<double, 2>{0, 0};
    };
    // Page axes with y up: x east, y north.
    const auto d1 = unit(p.east - prev.east, p.north - prev.north);
    const auto d2 = unit(next.east - p.east, next.north - p.north);
    const double s = sense_[lot];
    // The outward normal of a side running d in a ring of sense s is d turned clockwise (s > 0).
    double x = s * (d1[1] + d2[1]), y = -s * (d1[0] + d2[0]);
    if (std::hypot(x, y) < 1e-9) {
      x = d1[0];
      y = d1[1];
    }
    return std::atan2(y, x);
  }

  void draw_lots() {
    // Every side once; a side two drawn lots share is the dividing line, a side one lot walks
    // out and back (to reach a hole) is no boundary and is not drawn.
    std::map<std::pair<std::string, std::string>, std::size_t> seen;
    const auto key = [](const Point& a, const Point& b) {
      const std::string ka = fmt_fixed(a.north, 0, 3) + "," + fmt_fixed(a.east, 0, 3);
      const std::string kb = fmt_fixed(b.north, 0, 3) + "," + fmt_fixed(b.east, 0, 3);
      return ka < kb ? std::make_pair(ka, kb) : std::make_pair(kb, ka);
    };
    for (std::size_t l = 0; l < input_.lots.size(); ++l) {
      const auto& corners = input_.lots[l].corners;
      const std::size_t first_side = sides_.size();
      for (std::size_t i = 0; i < corners.size(); ++i) {
        const Corner& a = corners[i];
        const Corner& b = corners[(i + 1) % corners.size()];
        const auto k = key(a.at, b.at);
        const auto found = seen.find(k);
        if (found != seen.end()) {
          Side& side = sides_[found->second];
          if (side.lot != static_cast<int>(l)) {
            side.split = true;
          } else {
            side.walk_in = true;
          }
          continue;
        }
        seen.emplace(k, sides_.size());
        sides_.push_back(Side{a.at, b.at, a.name, b.name, false, false, static_cast<int>(l), 0});
      }
      set_text_angles(first_side, sides_.size());
    }
    for (const Side& s : sides_) {
      if (s.walk_in) continue;
      // A scale forced too small for the land: what lies beyond the figure's half is cut off.
      Pos a = page(s.a), b = page(s.b);
      if (!clip(a, b, area_)) continue;
      sheet_.strokes.push_back(Stroke{{a, b},
                                      false,
                                      kMaxLineWidth,
                                      s.split ? Dash::kChain : Dash::kSolid,
                                      s.split ? Role::kSplit : Role::kLot});
      index_.add_line(a, b);
    }
    // Corner marks: a ring for a corner with a boundary mark, a dot for one without.
    std::set<std::string> marked;
    for (std::size_t l = 0; l < input_.lots.size(); ++l) {
      const auto& corners = input_.lots[l].corners;
      for (std::size_t i = 0; i < corners.size(); ++i) {
        const Corner& c = corners[i];
        if (!marked.insert(c.name + "\n" + fmt_fixed(c.at.north, 0, 3) + fmt_fixed(c.at.east, 0, 3))
                 .second)
          continue;
        const bool mark = has_mark(c.name);
        const Pos p = page(c.at);
        if (!inner_.contains(p)) continue;
        const double r = mark ? 0.6 : 0.3;
        sheet_.circles.push_back(Circle{p, r, !mark, kThinLine, Role::kCornerMark});
        index_.add_box(box_of(Rect{p.x - r, p.y - r, p.x + r, p.y + r}));
        corners_.push_back(LabelledCorner{&c, outward(l, i)});
      }
    }
  }

  bool has_mark(const std::string& name) const {
    const auto kind = info_.markers.find(name);
    return kind != info_.markers.end() && !no_marker(kind->second);
  }

  // The angle each side's length is written at: along the side, read from the bottom of the
  // sheet or, for a side steeper than 45 degrees down to the right, from its right edge (never
  // top to bottom). Sides in a row along one straight line take the line's direction, so their
  // lengths all read the same way.
  void set_text_angles(std::size_t from, std::size_t to) {
    const auto direction = [&](const Point& a, const Point& b) {
      return std::atan2(b.north - a.north, b.east - a.east);
    };
    std::size_t run = from;
    while (run < to) {
      std::size_t end = run + 1;
      const double first = direction(sides_[run].a, sides_[run].b);
      while (end < to && sides_[end].a == sides_[end - 1].b) {
        double turn = direction(sides_[end].a, sides_[end].b) - first;
        turn = std::remainder(turn, 2 * std::numbers::pi);
        if (std::fabs(turn) > kStraight) break;
        ++end;
      }
      double angle = direction(sides_[run].a, sides_[end - 1].b) * 180 / std::numbers::pi;
      while (angle > 135) angle -= 180;
      while (angle <= -45) angle += 180;
      for (std::size_t k = run; k < end; ++k) sides_[k].text_angle = angle;
      run = end;
    }
  }

  void draw_neighbour_lines() {
    // A side two neighbours share is drawn once: stroked twice in opposite senses, the dashes
    // of one would fill the gaps of the other.
    std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> drawn;
    geometry::BoxTree<std::size_t> sides(side_boxes());
    for (std::size_t k = 0; k < neighbours_.size(); ++k) {
      const Neighbour* n = neighbours_[k];
      const double tolerance = from_map_[k] ? kMapTouch : kSameCorner;
      for (std::size_t i = 0; i < n->ring.size(); ++i) {
        const Point& pa = n->ring[i];
        const Point& pb = n->ring[(i + 1) % n->ring.size()];
        const std::pair<double, double> ea{pa.north, pa.east}, eb{pb.north, pb.east};
        if (!drawn.insert({std::min(ea, eb), std::max(ea, eb)}).second) continue;
        if (on_drawn_side(sides, pa, pb, tolerance)) continue;
        Pos a = page(pa), b = page(pb);
        if (!clip(a, b, inner_)) continue;
        if (std::hypot(b.x - a.x, b.y - a.y) < 1e-6) continue;
        sheet_.strokes.push_back(Stroke{{a, b}, false, kThinLine, Dash::kDashed, Role::kNeighbour});
        index_.add_line(a, b);
      }
    }
  }

  std::vector<geometry::BoxTree<std::size_t>::Entry> side_boxes() const {
    std::vector<geometry::BoxTree<std::size_t>::Entry> boxes;
    for (std::size_t i = 0; i < sides_.size(); ++i) {
      geometry::Box box;
      box.add(sides_[i].a);
      box.add(sides_[i].b);
      boxes.emplace_back(box, i);
    }
    return boxes;
  }

  // Whether a neighbour's side lies along a side already drawn (it is the lot's own line).
  bool on_drawn_side(const geometry::BoxTree<std::size_t>& sides, const Point& a, const Point& b,
                     double tolerance) const {
    geometry::Box box;
    box.add(a);
    box.add(b);
    bool on = false;
    sides.query(box.grown(tolerance), [&](std::size_t i) {
      const Side& s = sides_[i];
      on = on ||
           (dist_to_segment(a, s.a, s.b) <= tolerance && dist_to_segment(b, s.a, s.b) <= tolerance);
    });
    return on;
  }

  void draw_control_points() {
    for (const auto& [name, title] : info_.control_points) {
      if (blank_value(title)) continue;  // a template's line not filled in
      for (const Corner& c : input_.named_points) {
        if (c.name != name) continue;
        const Pos p = page(c.at);
        if (!inner_.contains(p)) break;
        sheet_.circles.push_back(Circle{p, 1.0, false, kThinLine, Role::kCornerMark});
        sheet_.circles.push_back(Circle{p, 0.3, true, kThinLine, Role::kCornerMark});
        index_.add_box(box_of(Rect{p.x - 1, p.y - 1, p.x + 1, p.y + 1}));
        if (!label_near(c.name, p, kCornerSize, 1.5, 1.0, Role::kCornerLabel)) {
          unplaced_labels_.push_back({"点名", c.name});
        }
        break;
      }
    }
  }

  void place_north_arrow() {
    // In a corner of the figure's half that the lines leave free, else the free place nearest
    // one along the half's edges; where there is none, the dashed lines of the neighbours give
    // way (they are cut where the arrow stands), never the lots' lines or marks.
    const double w = 10, h = 22;
    std::vector<Pos> places = {
        Pos{area_.right - 4 - w, area_.top + 4}, Pos{area_.left + 4, area_.top + 4},
        Pos{area_.right - 4 - w, area_.bottom - 4 - h}, Pos{area_.left + 4, area_.bottom - 4 - h}};
    for (double x = area_.right - 4 - w; x >= area_.left + 4; x -= 4) {
      for (double y = area_.top + 4; y <= area_.bottom - 4 - h; y += 4) places.push_back({x, y});
    }
    std::optional<Pos> at;
    for (const Pos& c : places) {
      if (!index_.box_meets(box_of(Rect{c.x, c.y, c.x + w, c.y + h}))) {
        at = c;
        break;
      }
    }
    if (!at) {
      at = places[0];
      for (const Pos& c : places) {
        if (!meets_own_lines(Rect{c.x, c.y, c.x + w, c.y + h})) {
          at = c;
          break;
        }
      }
      cut_neighbour_lines(Rect{at->x - kClearance, at->y - kClearance, at->x + w + kClearance,
                               at->y + h + kClearance});
    }
    const double cx = at->x + w / 2;
    const Pos tip{cx, at->y + 6}, left{cx - 3, at->y + h}, right{cx + 3, at->y + h},
        notch{cx, at->y + h - 4};
    sheet_.strokes.push_back(
        Stroke{{tip, right, notch, left}, true, kMaxLineWidth, Dash::kSolid, Role::kNorthArrow});
    sheet_.strokes.push_back(
        Stroke{{tip, notch}, false, kThinLine, Dash::kSolid, Role::kNorthArrow});
    Text n = place("N", 4, Pos{cx, at->y}, Anchor::kTop, 0, Role::kNorthArrow);
    index_.add_box(box_of(Rect{at->x, at->y, at->x + w, at->y + h}));
    sheet_.texts.push_back(std::move(n));
  }

  // Whether a box meets a drawn lot's line or a corner mark (what must never be hidden).
  bool meets_own_lines(const Rect& r) const {
    const auto box = box_of(r);
    for (const Stroke& s : sheet_.strokes) {
      if (s.role != Role::kLot && s.role != Role::kSplit) continue;
      if (segment_meets_box(s.points[0], s.points[1], box)) return true;
    }
    for (const Circle& c : sheet_.circles) {
      if (r.meets(Rect{c.centre.x - c.radius, c.centre.y - c.radius, c.centre.x + c.radius,
                       c.centre.y + c.radius})) {
        return true;
      }
    }
    return false;
  }

  // Cuts the neighbours' dashed lines out of a box (the north arrow's place).
  void cut_neighbour_lines(const Rect& r) {
    std::vector<Stroke> kept;
    for (Stroke& s : sheet_.strokes) {
      if (s.role != Role::kNeighbour) {
        kept.push_back(std::move(s));
        continue;
      }
      // The parts of the segment outside the box: before it enters and after it leaves.
      const Pos a = s.points[0], b = s.points[1];
      Pos in_a = a, in_b = b;
      if (!clip(in_a, in_b, r)) {
        kept.push_back(std::move(s));
        continue;
      }
      for (const auto& [from, to] : {std::pair{a, in_a}, std::pair{in_b, b}}) {
        if (std::hypot(to.x - from.x, to.y - from.y) > 1e-6) {
          kept.push_back(Stroke{{from, to}, false, s.width, s.dash, s.role});
        }
      }
    }
    sheet_.strokes = std::move(kept);
    // The index keeps the whole lines: labels placed later still keep off where they ran.
  }

  // A label round a point: the nearest free place on rings of growing distance, the text and
  // the leader from the point to a text that stands off it tried and taken as one. `mark` is
  // the radius of the point's mark, which the leader starts clear of. `accept` may refuse a
  // place (a neighbour's 地番 inside a drawn lot).
  // `always_leader` draws a leader at any distance (a 地番 set outside its land).
  bool label_near(const std::string& text, Pos p, double size, double start, double mark, Role role,
                  double preferred = std::numeric_limits<double>::quiet_NaN(),
                  bool leader_crosses_lines = false,
                  const std::function<bool(const Text&)>& accept = nullptr,
                  bool always_leader = false) {
    // The anchor on the side of the text that faces the point, for the eight directions from
    // east counter-clockwise.
    static constexpr Anchor kAround[8] = {
        Anchor::kLeft,  Anchor::kBottomLeft, Anchor::kBottom, Anchor::kBottomRight,
        Anchor::kRight, Anchor::kTopRight,   Anchor::kTop,    Anchor::kTopLeft};
    const bool outward = !std::isnan(preferred);
    const double base = outward ? preferred : 0;
    const double leader_start = (mark + 0.15) * std::numbers::sqrt2 + 0.1;
    // Directions (in 32 steps from the base) whose leader met something: every longer leader
    // that way would meet it too.
    std::array<bool, 32> blocked{};
    // With a preferred direction (out of the lot), every distance on that side is tried before
    // the other side: a name stays outside its lot when there is room there at all.
    for (const bool far_side : {false, true}) {
      if (far_side && !outward) break;
      for (const double reach : {start, start + 1.2, start + 3, start + 5, start + 8, start + 12,
                                 start + 17, start + 24}) {
        // Sixteen directions near the point; farther off, where a leader is drawn, thirty-two,
        // so that leaders fanning out of a crowd find the gaps between one another.
        const int turns = reach > start + 4 ? 32 : 16;
        for (int k = 0; k < turns; ++k) {
          const int steps = (k + 1) / 2 * (k % 2 == 0 ? 1 : -1);  // 0, -1, 1, -2, 2, ...
          if (outward && (std::abs(steps) > turns / 4) != far_side) continue;
          const double dir = base + steps * 2 * std::numbers::pi / turns;
          const Pos at{p.x + std::cos(dir) * reach, p.y - std::sin(dir) * reach};
          const double deg = std::fmod(dir * 180 / std::numbers::pi + 720.0 + 22.5, 360.0);
          const Anchor anchor = kAround[static_cast<int>(deg / 45) % 8];
          Candidate c{place(text, size, at, anchor, 0, role), std::nullopt, leader_crosses_lines};
          if (always_leader || reach > start + 1.5) {
            c.leader = Leader{
                Pos{p.x + std::cos(dir) * leader_start, p.y - std::sin(dir) * leader_start}, at};
          }
          if (accept && !accept(c.text)) continue;
          if (c.leader) {
            const auto slot = static_cast<std::size_t>(((steps * (32 / turns)) % 32 + 32) % 32);
            if (blocked[slot]) continue;
            if (!index_.leader_free(*c.leader, leader_crosses_lines)) {
              blocked[slot] = true;
              continue;
            }
          }
          if (index_.take(c, sheet_)) return true;
        }
      }
    }
    return false;
  }

  bool in_drawn_lot(const Pos& p) const {
    const Point q = survey(p);
    for (const auto& ring : rings_) {
      if (geometry::inside_ring(ring, q)) return true;
    }
    return false;
  }

  void place_lot_numbers() {
    for (std::size_t l = 0; l < input_.lots.size(); ++l) {
      const Lot& lot = input_.lots[l];
      const Pos p = page(geometry::label_point(rings_[l]));
      bool done = false;
      for (const double size : {kLotSize, kSmallestLotSize}) {
        if (index_.take(Candidate{place(lot.number, size, p, Anchor::kCentre, 0, Role::kLotNumber),
                                  std::nullopt, false},
                        sheet_)) {
          done = true;
          break;
        }
      }
      // A lot too narrow for its 地番: set outside it, with a leader into the lot (across its
      // side), where it cannot be read as a neighbour's.
      if (!done) {
        const auto outside = [&](const Text& t) {
          for (const Pos& corner : t.corners) {
            if (in_drawn_lot(corner)) return false;
          }
          return !in_drawn_lot(t.at);
        };
        done = label_near(lot.number, p, kSmallestLotSize, 2, 0, Role::kLotNumber,
                          std::numeric_limits<double>::quiet_NaN(), true, outside, true);
      }
      if (!done) {
        missing_.push_back("地番「" + lot.number + "」（図の中に置く場所がありません）");
        unplaced_labels_.push_back({"地番", lot.number});
      }
    }
  }

  void place_corner_labels() {
    for (const LabelledCorner& c : corners_) {
      // Outward: away from the middle of the corner's lot neighbours on the page.
      const Pos p = page(c.corner->at);
      const double mark = has_mark(c.corner->name) ? 0.6 : 0.3;
      if (!label_near(c.corner->name, p, kCornerSize, 1.2, mark, Role::kCornerLabel, c.outward)) {
        unplaced_corners_.push_back(c.corner->name);
        unplaced_labels_.push_back({"点名", c.corner->name});
      }
    }
  }

  void place_side_lengths() {
    for (const Side& s : sides_) {
      if (s.walk_in) continue;
      // The length from the coordinates as the sheet prints them, rounded exactly.
      const std::string text = side_length_text(s.a, s.b);
      const Pos a = page(s.a), b = page(s.b);
      const double angle = s.text_angle;
      const double r = angle * std::numbers::pi / 180;
      const Pos mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
      Pos normal{-std::sin(r), -std::cos(r)};  // "up" from the text's baseline, on the page
      // Whether "up" points out of the lot that owns the side: the side's outward normal is its
      // direction turned clockwise in a counter-clockwise ring (page axes with y up).
      const double dx = s.b.east - s.a.east, dy = s.b.north - s.a.north;
      const double sense = sense_[static_cast<std::size_t>(s.lot)];
      const double out_x = sense * dy, out_y = -sense * dx;
      const bool up_is_inside = normal.x * out_x + (-normal.y) * out_y < 0;
      bool placed = false;
      const double side_length = std::hypot(b.x - a.x, b.y - a.y);
      for (const bool outside : {true, false}) {
        if (placed) break;
        if (s.split && !outside) break;
        const bool above = outside != up_is_inside;
        for (const double gap : {0.8, 1.5, 2.5}) {
          if (placed) break;
          for (const double shift : {0.0, 0.2, -0.2, 0.35, -0.35}) {
            const Pos at{mid.x + (b.x - a.x) * shift + normal.x * (above ? gap : -gap),
                         mid.y + (b.y - a.y) * shift + normal.y * (above ? gap : -gap)};
            const Text t = place(text, kLengthSize, at, above ? Anchor::kBottom : Anchor::kTop,
                                 angle, Role::kSideLength);
            // The text stays beside its own side.
            if (text_width(text, kLengthSize) > side_length + 6) continue;
            if (index_.take(Candidate{t, std::nullopt, false}, sheet_)) {
              placed = true;
              break;
            }
          }
        }
      }
      if (!placed) unplaced_sides_.push_back({s.from, s.to, text});
    }
  }

  // Where a neighbour's 地番 may stand, best first: its label point, then beyond the middle of
  // each drawn side it lies along, then anywhere inside it on a grid, the nearest the drawn
  // lots first.
  std::vector<Pos> neighbour_places(const Neighbour& n) const {
    std::vector<Pos> places;
    geometry::Box box;
    for (const Point& p : n.ring) box.add(p);
    const Point inner = geometry::label_point(n.ring);
    const Pos centre = page(inner);
    if (inner_.contains(centre)) places.push_back(centre);
    const double reach = 18.0 * scale_ / 1000.0;
    Point near{};  // the middle of the drawn sides it lies along
    int sides_near = 0;
    for (const Side& s : sides_) {
      geometry::Box side;
      side.add(s.a);
      side.add(s.b);
      if (!side.grown(reach).meets(box)) continue;
      const Point m{(s.a.north + s.b.north) / 2, (s.a.east + s.b.east) / 2};
      const double dn = s.b.north - s.a.north, de = s.b.east - s.a.east;
      const double len = std::hypot(dn, de);
      if (len == 0) continue;
      bool along = false;
      for (const double mm : {5.0, 8.0, 12.0, 18.0}) {
        const double d = mm * scale_ / 1000.0;
        for (const double sign : {1.0, -1.0}) {
          const Point q{m.north + sign * de / len * d, m.east - sign * dn / len * d};
          if (!geometry::inside_ring(n.ring, q)) continue;
          along = true;
          const Pos at = page(q);
          if (!in_drawn_lot(at)) places.push_back(at);
        }
      }
      if (along) {
        near.north += m.north;
        near.east += m.east;
        ++sides_near;
      }
    }
    if (sides_near > 0) {
      near.north /= sides_near;
      near.east /= sides_near;
    } else {
      near = inner;
    }
    // The grid: every 2 mm of the neighbour inside the figure.
    const Pos a = page(Point{box.max_north, box.min_east}),
              b = page(Point{box.min_north, box.max_east});
    const Rect r{std::max(a.x, inner_.left), std::max(a.y, inner_.top), std::min(b.x, inner_.right),
                 std::min(b.y, inner_.bottom)};
    std::vector<Pos> grid;
    constexpr double kStep = 2;
    constexpr std::size_t kMostCells = 40'000;
    if (r.right > r.left && r.bottom > r.top &&
        (r.width() / kStep + 1) * (r.height() / kStep + 1) < kMostCells) {
      for (double y = r.top; y <= r.bottom; y += kStep) {
        for (double x = r.left; x <= r.right; x += kStep) {
          if (geometry::inside_ring(n.ring, survey(Pos{x, y})) && !in_drawn_lot(Pos{x, y})) {
            grid.push_back(Pos{x, y});
          }
        }
      }
    }
    const Pos target = page(near);
    std::stable_sort(grid.begin(), grid.end(), [&](const Pos& p, const Pos& q) {
      return std::hypot(p.x - target.x, p.y - target.y) <
             std::hypot(q.x - target.x, q.y - target.y);
    });
    places.insert(places.end(), grid.begin(), grid.end());
    return places;
  }

  // Places a neighbour's 地番 at the first free place of the list, else round the first few of
  // them with a leader, outside the drawn lots; true when it is on the figure.
  bool place_neighbour_number(const std::string& number, const std::vector<Pos>& places,
                              const std::vector<Pos>& leader_from, double direction) {
    for (const Pos& p : places) {
      for (const double size : {kNeighbourSize, 2.5}) {
        const Text t = place(number, size, p, Anchor::kCentre, 0, Role::kNeighbourNumber);
        if (in_drawn_lot(t.at)) continue;
        if (index_.take(Candidate{t, std::nullopt, false}, sheet_)) return true;
      }
    }
    const auto outside = [&](const Text& t) {
      for (const Pos& corner : t.corners) {
        if (in_drawn_lot(corner)) return false;
      }
      return true;
    };
    for (const bool across : {false, true}) {
      for (const Pos& p : leader_from) {
        if (label_near(number, p, kNeighbourSize, 2, 0, Role::kNeighbourNumber, direction, across,
                       outside, true)) {
          return true;
        }
      }
    }
    return false;
  }

  void place_neighbour_numbers() {
    std::set<std::string> named;
    for (const Neighbour* n : neighbours_) {
      named.insert(lot_name_key(n->number));
      std::vector<Pos> places = neighbour_places(*n);
      std::vector<Pos> from(places.begin(),
                            places.begin() + std::min<std::ptrdiff_t>(6, std::ssize(places)));
      if (!place_neighbour_number(n->number, places, from,
                                  std::numeric_limits<double>::quiet_NaN())) {
        unplaced_neighbour(n->number);
      }
    }
    // Neighbours typed into the information: beyond a side of the drawn lots, or a corner.
    for (const auto& [number, where] : info_.neighbours) {
      if (number.empty() || !named.insert(lot_name_key(number)).second) continue;
      const auto beyond = typed_place(number, where);
      if (!beyond) continue;
      const auto [p, dir] = *beyond;
      std::vector<Pos> places;
      for (const double mm : {4.0, 6.0, 9.0, 13.0, 18.0}) {
        places.push_back(Pos{p.x + std::cos(dir) * mm, p.y - std::sin(dir) * mm});
      }
      std::vector<Pos> from;
      if (inner_.contains(p)) from.push_back(p);
      if (!place_neighbour_number(number, places, from, dir)) unplaced_neighbour(number);
    }
    if (named.empty()) {
      missing_.emplace_back(
          "隣接地の地番（測量のデータに隣接地がありません。情報ファイルの [neighbours] "
          "に書けます）");
    }
  }

  void unplaced_neighbour(const std::string& number) {
    missing_.push_back("隣接地「" + number + "」の地番（図の中に置く場所がありません）");
    unplaced_labels_.push_back({"隣接地の地番", number});
  }

  // The page place and outward direction of a typed neighbour: the middle of the side between
  // its two corners, or its one corner. Nothing, after saying why, when the corners are not
  // the drawn lots'.
  std::optional<std::pair<Pos, double>> typed_place(const std::string& number,
                                                    const std::string& where) {
    std::vector<std::string> names;
    std::string name;
    for (std::size_t i = 0; i <= where.size(); ++i) {
      if (i == where.size() || where[i] == ',') {
        const std::string trimmed(trim_blanks(name));
        if (!trimmed.empty()) names.push_back(trimmed);
        name.clear();
      } else {
        name += where[i];
      }
    }
    const auto refuse = [&](const std::string& why) {
      missing_.push_back("隣接地「" + number + "」（[neighbours] の \"" + where + "\": " + why +
                         "）");
      unplaced_labels_.push_back({"隣接地の地番", number});
      return std::nullopt;
    };
    if (names.empty() || names.size() > 2) {
      return refuse("辺の両端の点名 2 つ（\"K5,K6\"）か筆界点名 1 つを書いてください");
    }
    for (std::size_t l = 0; l < input_.lots.size(); ++l) {
      const auto& cs = input_.lots[l].corners;
      for (std::size_t i = 0; i < cs.size(); ++i) {
        if (cs[i].name != names[0]) continue;
        if (names.size() == 1) return std::pair{page(cs[i].at), outward(l, i)};
        const std::size_t next = (i + 1) % cs.size(), prev = (i + cs.size() - 1) % cs.size();
        for (const std::size_t j : {next, prev}) {
          if (cs[j].name != names[1]) continue;
          const Point& a = cs[j == next ? i : j].at;
          const Point& b = cs[j == next ? j : i].at;
          const double dx = b.east - a.east, dy = b.north - a.north;
          const Point m{(a.north + b.north) / 2, (a.east + b.east) / 2};
          return std::pair{page(m), std::atan2(-sense_[l] * dx, sense_[l] * dy)};
        }
      }
    }
    return refuse(names.size() == 1 ? "図の筆界点にない点名です"
                                    : "図の筆の一つの辺の両端ではありません");
  }

  const DrawingInput& input_;
  const DrawingInfo& info_;
  int scale_;
  Rect area_, inner_;
  Sheet& sheet_;
  std::vector<std::string>& notes_;
  std::vector<std::string>& missing_;
  Point middle_;
  Pos centre_;
  std::vector<std::vector<Point>> rings_;  // the drawn lots' corners
  std::vector<double> sense_;              // each lot's sense on the page, +1 counter-clockwise
  std::vector<const Neighbour*> neighbours_;
  std::vector<bool> from_map_;  // for each neighbour: a parcel of the registry map
  std::vector<Side> sides_;
  std::vector<LabelledCorner> corners_;
  LabelIndex index_;
  std::vector<std::array<std::string, 3>> unplaced_sides_;
  std::vector<std::string> unplaced_corners_;
  std::vector<std::array<std::string, 2>> unplaced_labels_;
};

// Whether the lots' extent fits the figure's half at the scale, with room for the labels.
bool fits(const geometry::Box& extent, int scale, const Rect& area) {
  const double w = extent.width() * 1000 / scale, h = extent.height() * 1000 / scale;
  return w + 2 * kFigureMargin <= area.width() && h + 2 * kFigureMargin <= area.height();
}

// A place for a box of width w and height h in the region beside the boxes placed there: at the
// top of the first gap to the right of one of them that meets none, else nothing.
std::optional<Pos> place_beside(const Rect& region, const std::vector<Rect>& placed, double w,
                                double h, double gap) {
  for (const Rect& p : placed) {
    const Rect box{p.right + gap, p.top, p.right + gap + w, p.top + h};
    if (!region.contains(box)) continue;
    const bool clear = std::none_of(placed.begin(), placed.end(), [&](const Rect& q) {
      return Rect{q.left - gap, q.top - gap, q.right + gap, q.bottom + gap}.meets(box);
    });
    if (clear) return Pos{box.left, box.top};
  }
  return std::nullopt;
}

// Point names in the order a surveyor counts them: runs of digits by their value (T4 before
// T10), the rest as text.
bool natural_less(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      std::string_view da(a.data() + i, ei - i), db(b.data() + j, ej - j);
      while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
      while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
      if (da.size() != db.size()) return da.size() < db.size();
      if (da != db) return da < db;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

// The rings of a lot's walk: a walk that goes in to a hole and comes out along the same edge
// (A to H and later H to A) is the ring and the hole; each such edge parts one more. The ring
// with the largest area comes first. A walk with no such edge is its one ring.
std::vector<std::vector<Corner>> rings_of_walk(const std::vector<Corner>& walk) {
  std::vector<std::vector<Corner>> pending = {walk}, rings;
  while (!pending.empty()) {
    std::vector<Corner> w = std::move(pending.back());
    pending.pop_back();
    const std::size_t n = w.size();
    bool parted = false;
    for (std::size_t i = 0; i < n && !parted; ++i) {
      for (std::size_t j = i + 2; j < n && !parted; ++j) {
        const Corner& a = w[i];
        const Corner& b = w[(i + 1) % n];
        if (!(w[j].at == b.at && w[(j + 1) % n].at == a.at) || a.at == b.at) continue;
        // w[i+1 .. j-1] is one ring (from b round to the corner before the walk back), the rest
        // (w[j+1 .. i-1], round the end; w[i] is w[j+1] again) the other.
        std::vector<Corner> inner(w.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                  w.begin() + static_cast<std::ptrdiff_t>(j));
        std::vector<Corner> outer;
        for (std::size_t k = j + 1; k < n + i; ++k) outer.push_back(w[k % n]);
        if (inner.size() >= 3 && outer.size() >= 3) {
          pending.push_back(std::move(outer));
          pending.push_back(std::move(inner));
          parted = true;
        }
      }
    }
    if (!parted) rings.push_back(std::move(w));
  }
  const auto area = [](const std::vector<Corner>& ring) {
    std::vector<Point> points;
    for (const Corner& c : ring) points.push_back(c.at);
    return std::fabs(geometry::twice_signed_area(points));
  };
  std::stable_sort(rings.begin(), rings.end(),
                   [&](const auto& a, const auto& b) { return area(a) > area(b); });
  return rings;
}

// Rows of a two-column table listing names under a heading (a kind of boundary mark and its
// points, a kind of label and its texts): the names joined by commas in lines of at most 40
// columns, the heading on the first line only.
void add_name_rows(Table& table, const std::string& heading,
                   const std::vector<std::string>& names) {
  std::string line;
  bool first_line = true;
  for (const std::string& name : names) {
    if (!line.empty() && text_columns(line) + text_columns(name) + 1 > 40) {
      table.rows.push_back({first_line ? heading : "", line});
      first_line = false;
      line.clear();
    }
    line += (line.empty() ? "" : ",") + name;
  }
  if (!line.empty()) table.rows.push_back({first_line ? heading : "", line});
}

// The coordinate-method table of one ring (点名, X, Y, X(n+1)−X(n−1), Y×(X(n+1)−X(n−1))) and
// its double area in mm² (magnitude); nothing, with the table saying so, when the coordinates
// are too large to compute exactly.
std::optional<std::int64_t> coordinate_method_table(Table& t, std::string caption,
                                                    const std::vector<Corner>& ring) {
  t.caption = std::move(caption);
  t.columns = {{"点名", false},
               {"X", true},
               {"Y", true},
               {"X(n+1)-X(n-1)", true},
               {"Y×(X(n+1)-X(n-1))", true}};
  std::vector<CornerXY> xy;
  for (const Corner& c : ring) xy.push_back(CornerXY{c.at.north, c.at.east});
  const auto method = coordinate_method(xy);
  if (!method) {
    t.totals = {{"座標が大きすぎて計算できません", ""}};
    return std::nullopt;
  }
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const CoordinateRow& r = method->rows[i];
    t.rows.push_back({ring[i].name, millimetre_text(r.x), millimetre_text(r.y),
                      millimetre_text(r.x_span), square_millimetre_text(r.product)});
  }
  return method->double_area < 0 ? -method->double_area : method->double_area;
}

// The tables in the order they fill the sheets.
std::vector<Table> tables_for(const DrawingInput& input, const DrawingInfo& info,
                              const std::vector<std::array<std::string, 3>>& unplaced_sides,
                              const std::vector<std::array<std::string, 2>>& unplaced_labels) {
  std::vector<Table> tables;
  // The area of each lot by the coordinate method: a lot with holes (its walk goes in to each
  // and out along one edge) has a table for its ring and one for each hole, whose double area
  // the last one takes off.
  for (const Lot& lot : input.lots) {
    const std::string kind = land_category_of(info, lot.number);
    const auto land_rows =
        [&](std::int64_t twice) -> std::vector<std::pair<std::string, std::string>> {
      return {{"面積", half_area_text(twice) + " ㎡"},
              {"地積" + (kind.empty() ? std::string() : "（" + kind + "）"),
               registered_area_text(twice, kind) + " ㎡"}};
    };
    const std::vector<std::vector<Corner>> rings = rings_of_walk(lot.corners);
    if (rings.size() > 1) {
      std::int64_t outer = 0;
      bool computed = true;
      for (std::size_t k = 0; k < rings.size(); ++k) {
        Table t;
        const auto twice =
            coordinate_method_table(t,
                                    "求積表（座標法）  地番 " + lot.number +
                                        (k == 0 ? "　外周" : "　除く部分 " + std::to_string(k)),
                                    rings[k]);
        if (!twice) {
          computed = false;
        } else {
          outer += k == 0 ? *twice : -*twice;
          t.totals = {{"倍面積", square_millimetre_text(*twice) + " ㎡"}};
          if (k + 1 == rings.size() && computed && outer > 0) {
            t.totals.push_back(
                {"倍面積（外周から除く部分を引いたもの）", square_millimetre_text(outer) + " ㎡"});
            for (auto& row : land_rows(outer)) t.totals.push_back(std::move(row));
          }
        }
        tables.push_back(std::move(t));
      }
      continue;
    }
    Table t;
    if (const auto twice =
            coordinate_method_table(t, "求積表（座標法）  地番 " + lot.number, lot.corners)) {
      t.totals = {{"倍面積", square_millimetre_text(*twice) + " ㎡"}};
      for (auto& row : land_rows(*twice)) t.totals.push_back(std::move(row));
    }
    tables.push_back(std::move(t));
  }
  // Every corner once, with its boundary mark.
  Table coordinates;
  coordinates.caption = "座標一覧";
  coordinates.columns = {{"点名", false}, {"X", true}, {"Y", true}, {"境界標", false}};
  std::set<std::string> listed;
  for (const Lot& lot : input.lots) {
    for (const Corner& c : lot.corners) {
      if (!listed.insert(c.name).second) continue;
      const auto kind = info.markers.find(c.name);
      coordinates.rows.push_back(
          {c.name, metres_text(c.at.north), metres_text(c.at.east),
           kind == info.markers.end() || no_marker(kind->second) ? "なし" : kind->second});
    }
  }
  tables.push_back(std::move(coordinates));
  // The boundary marks' legend: each kind with its points.
  Table legend;
  legend.caption = "境界標の表示（○: 境界標のある筆界点  ・: 境界標のない筆界点）";
  legend.columns = {{"境界標の種類", false}, {"符号（点名）", false}};
  std::map<std::string, std::vector<std::string>> by_kind;
  listed.clear();
  for (const Lot& lot : input.lots) {
    for (const Corner& c : lot.corners) {
      if (!listed.insert(c.name).second) continue;
      const auto kind = info.markers.find(c.name);
      // A corner without a mark is the legend's ・, not a kind of its own.
      if (kind == info.markers.end() || no_marker(kind->second)) continue;
      by_kind[kind->second].push_back(c.name);
    }
  }
  for (const auto& [kind, names] : by_kind) add_name_rows(legend, kind, names);
  tables.push_back(std::move(legend));
  // Control points.
  const bool any_control =
      std::any_of(info.control_points.begin(), info.control_points.end(),
                  [](const auto& entry) { return !blank_value(entry.second); });
  if (any_control) {
    Table control;
    control.caption = "基本三角点等";
    control.columns = {{"符号", false}, {"名称", false}, {"X", true}, {"Y", true}};
    std::vector<std::pair<std::string, std::string>> points(info.control_points.begin(),
                                                            info.control_points.end());
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return natural_less(a.first, b.first); });
    for (const auto& [name, title] : points) {
      if (blank_value(title)) continue;
      std::string x = "（座標なし）", y;
      for (const Corner& c : input.named_points) {
        if (c.name == name) {
          x = metres_text(c.at.north);
          y = metres_text(c.at.east);
          break;
        }
      }
      control.rows.push_back({name, title, x, y});
    }
    tables.push_back(std::move(control));
  }
  if (!unplaced_sides.empty()) {
    Table sides;
    sides.caption = "辺長表";
    sides.columns = {{"から", false}, {"まで", false}, {"辺長", true}};
    for (const auto& s : unplaced_sides) sides.rows.push_back({s[0], s[1], s[2]});
    tables.push_back(std::move(sides));
  }
  // What the figure could not show is said on the sheet, never left out unseen.
  if (!unplaced_labels.empty()) {
    Table unplaced;
    unplaced.caption = "図の中に置けなかった表示";
    unplaced.columns = {{"種類", false}, {"表示", false}};
    // Each kind once, its texts in lines of at most 40 columns (a crowded lot leaves many).
    std::vector<std::string> kinds;
    std::map<std::string, std::vector<std::string>> texts_of;
    for (const auto& u : unplaced_labels) {
      if (!texts_of.contains(u[0])) kinds.push_back(u[0]);
      texts_of[u[0]].push_back(u[1]);
    }
    for (const std::string& kind : kinds) add_name_rows(unplaced, kind, texts_of[kind]);
    tables.push_back(std::move(unplaced));
  }
  return tables;
}

}  // namespace

std::vector<std::string> boundary_faults(const SurveyStore& store,
                                         const std::vector<std::int32_t>& parcels) {
  std::vector<std::string> faults;
  if (parcels.empty()) return faults;
#ifdef KELVARA_DRAWING_CHECKS
  for (const checks::Finding& f : checks::lot_faults(store, parcels)) {
    const std::int32_t k = f.parcels.front();
    faults.push_back("地番「" + std::string(trim_blanks(store.parcel_label[SurveyStore::idx(k)])) +
                     "」の筆界（" + checks::finding_line(f) + "）");
  }
#else
  for (const std::int32_t k : parcels) {
    if (k < 1 || k > store.parcel_count) continue;
    faults.push_back("地番「" + std::string(trim_blanks(store.parcel_label[SurveyStore::idx(k)])) +
                     "」の筆界（この版は境界の検査なしで作られているため、検査していません）");
  }
#endif
  return faults;
}

SurveyLots survey_input(const SurveyStore& store, const std::vector<std::string>& lot_names) {
  SurveyLots result;
  std::vector<bool> drawn(SurveyStore::idx(store.parcel_count) + 1, false);
  const auto corners_of = [&](std::int32_t k) {
    std::vector<Corner> corners;
    for (const std::int32_t v : store.boundary(k)) {
      Corner c{std::string(trim_blanks(store.pt_name[SurveyStore::idx(v)])), store.point(v)};
      if (!corners.empty() && corners.back().at == c.at) continue;
      corners.push_back(std::move(c));
    }
    while (corners.size() > 1 && corners.back().at == corners.front().at) corners.pop_back();
    return corners;
  };
  std::vector<std::int32_t> parcels;
  for (const std::string& name : lot_names) {
    const std::string wanted = lot_name_key(name);
    std::vector<std::int32_t> found;
    for (std::int32_t k = 1; k <= store.parcel_count && !wanted.empty(); ++k) {
      if (trim_blanks(store.parcel_label[SurveyStore::idx(k)]) == wanted) found.push_back(k);
    }
    if (found.empty()) {
      result.unknown.push_back(name);
      continue;
    }
    if (drawn[SurveyStore::idx(found.front())]) continue;
    // Two lots of one 地番: which one is meant cannot be told, so neither is drawn as final.
    if (found.size() > 1) {
      const std::vector<std::int32_t> positions = display_positions(store);
      std::string rows;
      for (const std::int32_t k : found) {
        rows +=
            (rows.empty() ? "" : "、") + std::to_string(positions[SurveyStore::idx(k)]) + " 行目";
      }
      result.input.faults.push_back("地番「" + wanted + "」（一覧の " + rows + "の " +
                                    std::to_string(found.size()) +
                                    " つの画地がこの地番です。どれを描くか決められません）");
    }
    drawn[SurveyStore::idx(found.front())] = true;
    parcels.push_back(found.front());
    result.input.lots.push_back(Lot{wanted, corners_of(found.front())});
  }
  for (std::string& fault : boundary_faults(store, parcels)) {
    result.input.faults.push_back(std::move(fault));
  }
  for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
    if (drawn[SurveyStore::idx(k)]) continue;
    Neighbour n{std::string(trim_blanks(store.parcel_label[SurveyStore::idx(k)])), {}};
    for (const Corner& c : corners_of(k)) n.ring.push_back(c.at);
    result.input.survey.push_back(std::move(n));
  }
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    const auto i = SurveyStore::idx(p);
    if (store.pt_state[i] == kNoCoordinate) continue;
    result.input.named_points.push_back(
        Corner{std::string(trim_blanks(store.pt_name[i])), store.point(p)});
  }
  return result;
}

std::string info_template(const DrawingInput& input) {
  std::vector<std::string> lots, corners, candidates;
  std::set<std::string> listed;
  std::set<std::pair<double, double>> used;
  for (const Lot& lot : input.lots) {
    lots.push_back(lot.number);
    for (const Corner& c : lot.corners) {
      used.emplace(c.at.north, c.at.east);
      if (listed.insert(c.name).second) corners.push_back(c.name);
    }
  }
  for (const Neighbour& n : input.survey) {
    for (const Point& p : n.ring) used.emplace(p.north, p.east);
  }
  for (const Corner& c : input.named_points) {
    if (!used.contains({c.at.north, c.at.east}) && listed.insert(c.name).second) {
      candidates.push_back(c.name);
    }
  }
  return drawing::info_template(lots, corners, candidates);
}

const std::vector<int>& scale_steps() {
  static const std::vector<int> steps = {250, 300, 500, 600, 1000, 2500, 5000, 10000};
  return steps;
}

std::vector<std::string> missing_items(const DrawingInput& input, const DrawingInfo& info,
                                       const std::optional<Date>& today) {
  std::vector<std::string> missing;
  if (blank_value(info.author)) missing.emplace_back("作成者");
  if (blank_value(info.applicant)) missing.emplace_back("申請人");
  if (blank_value(info.district)) missing.emplace_back("地番区域");
  if (info.zone < 1 || info.zone > 19) missing.emplace_back("座標系");
  if (!info.surveyed) missing.emplace_back("測量年月日");
  if (!info.drawn) missing.emplace_back("作成年月日");
  // A survey is made before its drawing, and neither is dated far ahead (a typing slip: 2099).
  if (info.surveyed && info.drawn && day_number(*info.surveyed) > day_number(*info.drawn)) {
    missing.push_back("測量年月日（" + era_date_text(*info.surveyed) + "は作成年月日 " +
                      era_date_text(*info.drawn) + " より後です）");
  }
  if (today) {
    const std::pair<const char*, const std::optional<Date>*> dates[] = {
        {"測量年月日", &info.surveyed}, {"作成年月日", &info.drawn}};
    for (const auto& [name, date] : dates) {
      if (*date && day_number(**date) > day_number(*today) + kDaysAhead) {
        missing.push_back(std::string(name) + "（" + era_date_text(**date) + "は今日から " +
                          std::to_string(kDaysAhead) + " 日より先です）");
      }
    }
  }
  for (const Lot& lot : input.lots) {
    const std::string category = land_category_of(info, lot.number);
    if (blank_value(category)) {
      missing.push_back("地番「" + lot.number + "」の地目");
    } else if (!is_land_category(category)) {
      missing.push_back("地番「" + lot.number + "」の地目（「" + category +
                        "」は登記の地目ではありません）");
    }
    if (lot.corners.size() < 3) missing.push_back("地番「" + lot.number + "」の筆界点（3 点以上）");
  }
  if (input.lots.empty()) missing.emplace_back("地番");
  // A control point is listed with its coordinates: a name the survey does not hold has none.
  for (const auto& [name, title] : info.control_points) {
    if (blank_value(title)) continue;  // a template's line not filled in
    const bool known = std::any_of(input.named_points.begin(), input.named_points.end(),
                                   [&](const Corner& c) { return c.name == name; });
    if (!known) missing.push_back("基本三角点等「" + name + "」の座標（測量ファイルにない点です）");
  }
  missing.insert(missing.end(), input.faults.begin(), input.faults.end());
  return missing;
}

Layout lay_out(const DrawingInput& input, const DrawingInfo& info, const LayoutOptions& options) {
  Layout layout;
  layout.missing = missing_items(input, info, options.today);
  const Page page = page_for(options.portrait);

  geometry::Box extent;
  for (const Lot& lot : input.lots) {
    for (const Corner& c : lot.corners) extent.add(c.at);
  }
  if (extent.empty()) extent.add(Point{0, 0});
  if (options.scale > 0) {
    layout.scale = options.scale;
    layout.scale_fits = fits(extent, options.scale, page.figure);
    if (!layout.scale_fits) {
      layout.notes.push_back("縮尺 1/" + std::to_string(options.scale) +
                             " では図が半面に収まりません");
      layout.missing.push_back("縮尺（1/" + std::to_string(options.scale) +
                               " では図が半面に収まらず、筆界点が切れます）");
    }
  } else {
    layout.scale_fits = false;
    for (const int s : scale_steps()) {
      if (fits(extent, s, page.figure)) {
        layout.scale = s;
        layout.scale_fits = true;
        break;
      }
    }
    // Land larger still: the next of 2.5, 5 and 10 times a power of ten that fits.
    for (int base = scale_steps().back(); !layout.scale_fits && base <= 100'000'000; base *= 10) {
      for (const int s : {base * 5 / 2, base * 5, base * 10}) {
        if (!layout.scale_fits && fits(extent, s, page.figure)) {
          layout.scale = s;
          layout.scale_fits = true;
        }
      }
    }
    if (!layout.scale_fits) {
      layout.scale = 1'000'000'000;
      layout.notes.push_back("図が大きすぎて半面に収まりません");
      layout.missing.emplace_back("縮尺（図が大きすぎて半面に収まりません）");
    }
  }

  // The first sheet: the figure, then the tables in the other half and on further sheets.
  Sheet first = blank_sheet(page, options.portrait);
  Figure figure(input, info, layout.scale, page.figure, first, layout.notes, layout.missing);
  figure.draw(extent);
  std::vector<Table> tables =
      tables_for(input, info, figure.unplaced_sides(), figure.unplaced_labels());

  std::vector<Sheet> sheets;
  sheets.push_back(std::move(first));
  // The places tables go: below the title on every sheet, and the figure's half too on the
  // sheets after the first.
  std::vector<std::pair<std::size_t, Rect>> regions;
  const auto add_sheet_regions = [&](std::size_t index) {
    const double title_bottom = draw_title(sheets[index], page.tables, input, info, layout.scale);
    regions.emplace_back(index, Rect{page.tables.left + 4, title_bottom + 4, page.tables.right - 4,
                                     page.tables.bottom - 3});
    if (index > 0) {
      regions.emplace_back(index, Rect{page.figure.left + 4, page.figure.top + 4,
                                       page.figure.right - 4, page.figure.bottom - 3});
    }
  };
  add_sheet_regions(0);
  std::size_t region = 0;
  std::vector<Rect> placed;  // the tables (and parts) in the region
  double y = regions[0].second.top;
  double x = regions[0].second.left;
  double lowest = y;  // the bottom of what the region holds so far
  const auto next_region = [&]() {
    ++region;
    if (region >= regions.size()) {
      sheets.push_back(blank_sheet(page, options.portrait));
      add_sheet_regions(sheets.size() - 1);
    }
    y = lowest = regions[region].second.top;
    x = regions[region].second.left;
    placed.clear();
  };
  constexpr double kGap = 4;
  for (const Table& t : tables) {
    std::size_t row = 0;
    bool continued = false;
    // A column of the table is as wide as its columns or its caption (a continued part's
    // caption stands above the column beside).
    const std::vector<double> widths = column_widths(t);
    double width = 0;
    for (const double c : widths) width += c;
    width = std::max(width, text_width(t.caption + "（続き）", kTableSize));
    // A table starts below all that is in the region, at its left edge; one that does not fit
    // there whole but does beside the tables already in the region goes there; a narrow one
    // that runs out of room continues in a column beside itself.
    x = regions[region].second.left;
    y = lowest;
    const double whole = static_cast<double>(2 + t.rows.size() + t.totals.size()) * kRowHeight;
    if (y + whole > regions[region].second.bottom) {
      if (const auto beside = place_beside(regions[region].second, placed, width, whole, kGap)) {
        x = beside->x;
        y = beside->y;
      }
    }
    double column_top = y;
    while (true) {
      const Rect& r = regions[region].second;
      const double room = r.bottom - y;
      const auto next_place = [&]() {
        if (x + 2 * width + kGap <= r.right && column_top + 3 * kRowHeight <= r.bottom) {
          x += width + kGap;
          y = column_top;
        } else {
          next_region();
          column_top = y;
        }
      };
      // Caption, titles and at least one row (or the sums) must fit, else the next place.
      const std::size_t rows_left = t.rows.size() - row;
      const double fixed = 2 * kRowHeight;
      const double sums = static_cast<double>(t.totals.size()) * kRowHeight;
      if (room < fixed + kRowHeight) {
        next_place();
        continue;
      }
      std::size_t fit = static_cast<std::size_t>(std::floor((room - fixed) / kRowHeight + 1e-9));
      bool with_totals = false;
      if (fit >= rows_left && room >= fixed + static_cast<double>(rows_left) * kRowHeight + sums) {
        fit = rows_left;
        with_totals = true;
      } else if (fit >= rows_left) {
        // The rows fit but not the sums: keep the last row with the sums.
        fit = rows_left > 0 ? rows_left - 1 : 0;
      }
      if (fit == 0 && !with_totals) {
        next_place();
        continue;
      }
      const double used = draw_table(sheets[regions[region].first], t, widths, row, row + fit,
                                     with_totals, Pos{x, y}, continued);
      placed.push_back(Rect{x, y, x + width, y + used});
      lowest = std::max(lowest, y + used + kGap);
      y += used + kGap;
      row += fit;
      continued = true;
      if (with_totals) break;
      next_place();
    }
  }

  // Sheet numbers, and the draft's mark and list.
  const int count = static_cast<int>(sheets.size());
  for (int i = 0; i < count; ++i) {
    Sheet& s = sheets[static_cast<std::size_t>(i)];
    s.number = i + 1;
    s.count = count;
    if (count > 1) {
      s.texts.push_back(place(std::to_string(count) + "枚中" + std::to_string(i + 1) + "枚目",
                              kTableSize + 0.5, Pos{page.tables.right - 4, page.tables.top + 3},
                              Anchor::kTopRight, 0, Role::kTitle));
    }
    if (options.draft) {
      const double angle = options.portrait ? 55 : 30;
      s.texts.push_back(place("下書き", 40, Pos{s.width / 2, s.height / 2}, Anchor::kCentre, angle,
                              Role::kDraft));
      std::string list = "下書き";
      if (!layout.missing.empty()) {
        list += "　未記入・不備: ";
        for (std::size_t k = 0; k < layout.missing.size(); ++k) {
          list += (k ? "、" : "") + layout.missing[k];
        }
      }
      const double room = page.frame.width();
      const double size = std::min(kTableSize, room * 2 / std::max(1, text_columns(list)));
      s.texts.push_back(place(list, size, Pos{page.frame.left, page.frame.bottom + 1.5},
                              Anchor::kTopLeft, 0, Role::kDraft));
    }
  }
  layout.sheets = std::move(sheets);
  return layout;
}

}  // namespace kelvara::drawing
