#include "drawing/layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "core/land_area.h"
#include "core/numeric.h"
#include "core/parcel_list.h"
#include "geometry/label_point.h"
#include "geometry/ring.h"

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

// ---- what labels must keep clear of -----------------------------------------------------

// Segments and boxes already on the figure, found by place through a grid of cells over the
// page: each item is filed under every cell it passes through, so a label is checked only
// against what lies near it.
class Obstacles {
 public:
  Obstacles() : cells_(kColumns * kRows) {}

  void add_segment(Pos a, Pos b) {
    const std::size_t id = items_.size();
    items_.push_back(Item{true, {a, b, {}, {}}});
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const int steps = static_cast<int>(std::ceil(length / (kCell / 2))) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      file_around(Pos{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, id);
    }
  }
  void add_box(const std::array<Pos, 4>& corners) {
    const std::size_t id = items_.size();
    items_.push_back(Item{false, corners});
    Rect r = bounds(corners);
    for (int cy = cell(r.top, kRows); cy <= cell(r.bottom, kRows); ++cy) {
      for (int cx = cell(r.left, kColumns); cx <= cell(r.right, kColumns); ++cx) file(cx, cy, id);
    }
  }
  // Whether the box (grown by the clearance) meets anything.
  bool meets(const std::array<Pos, 4>& corners) {
    const std::array<Pos, 4> grown = grow(corners, kClearance);
    const Rect r = bounds(grown);
    ++stamp_;
    seen_.resize(items_.size(), 0);
    for (int cy = cell(r.top, kRows); cy <= cell(r.bottom, kRows); ++cy) {
      for (int cx = cell(r.left, kColumns); cx <= cell(r.right, kColumns); ++cx) {
        for (const std::size_t id : cells_[index(cx, cy)]) {
          if (seen_[id] == stamp_) continue;
          seen_[id] = stamp_;
          const Item& item = items_[id];
          const bool hit = item.segment ? segment_meets_box(item.shape[0], item.shape[1], grown)
                                        : boxes_overlap(item.shape, grown);
          if (hit) return true;
        }
      }
    }
    return false;
  }

 private:
  static constexpr double kCell = 5;               // mm
  static constexpr int kColumns = 80, kRows = 80;  // 400 mm either way: a B4 page either way up

  struct Item {
    bool segment = false;
    std::array<Pos, 4> shape{};  // a segment's two ends, or a box's four corners
  };
  static int cell(double v, int count) {
    return std::clamp(static_cast<int>(std::floor(v / kCell)), 0, count - 1);
  }
  static std::size_t index(int cx, int cy) {
    return static_cast<std::size_t>(cy) * kColumns + static_cast<std::size_t>(cx);
  }
  void file(int cx, int cy, std::size_t id) {
    auto& list = cells_[index(cx, cy)];
    if (list.empty() || list.back() != id) list.push_back(id);
  }
  void file_around(Pos p, std::size_t id) {
    const int cx = cell(p.x, kColumns), cy = cell(p.y, kRows);
    for (int y = std::max(0, cy - 1); y <= std::min(kRows - 1, cy + 1); ++y) {
      for (int x = std::max(0, cx - 1); x <= std::min(kColumns - 1, cx + 1); ++x) {
        file(x, y, id);
      }
    }
  }
  static Rect bounds(const std::array<Pos, 4>& c) {
    Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Pos& p : c) {
      r.left = std::min(r.left, p.x);
      r.top = std::min(r.top, p.y);
      r.right = std::max(r.right, p.x);
      r.bottom = std::max(r.bottom, p.y);
    }
    return r;
  }
  static std::array<Pos, 4> grow(const std::array<Pos, 4>& c, double d) {
    // Along the box's own axes.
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

  std::vector<Item> items_;
  std::vector<std::vector<std::size_t>> cells_;
  std::vector<unsigned> seen_;
  unsigned stamp_ = 0;
};

// The land category the information gives for a lot: its 地番 as written there, or as the list
// shows it (full- or half-width), matches.
std::string land_category_of(const DrawingInfo& info, const std::string& lot) {
  if (const auto found = info.land_category.find(lot); found != info.land_category.end()) {
    return found->second;
  }
  const std::string key = lot_name_key(lot);
  for (const auto& [number, category] : info.land_category) {
    if (lot_name_key(number) == key) return category;
  }
  return {};
}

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
double draw_table(Sheet& sheet, const Table& t, std::size_t from, std::size_t to, bool totals,
                  Pos at, bool continued) {
  const std::vector<double> w = column_widths(t);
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
  if (!info.divided_lot.empty()) rows.emplace_back("分筆前の地番", info.divided_lot);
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
         Sheet& sheet, std::vector<std::string>& notes)
      : input_(input), info_(info), scale_(scale), area_(area), sheet_(sheet), notes_(notes) {}

  // The page place of a survey point.
  Pos page(const Point& p) const {
    return Pos{centre_.x + (p.east - middle_.east) * 1000 / scale_,
               centre_.y - (p.north - middle_.north) * 1000 / scale_};
  }

  void draw(const geometry::Box& extent) {
    middle_ = extent.centre();
    centre_ = Pos{(area_.left + area_.right) / 2, (area_.top + area_.bottom) / 2};
    inner_ = Rect{area_.left + 1.5, area_.top + 1.5, area_.right - 1.5, area_.bottom - 1.5};
    find_neighbours();
    draw_lots();
    draw_neighbour_lines();
    draw_control_points();
    place_north_arrow();
    place_lot_numbers();
    place_corner_labels();
    place_side_lengths();
    place_neighbour_numbers();
  }

  // Sides whose length found no place on the figure (listed in a table instead).
  const std::vector<std::array<std::string, 3>>& unplaced_sides() const { return unplaced_sides_; }

 private:
  struct Side {
    Point a, b;
    std::string from, to;
    bool split = false;  // shared by two of the drawn lots
    int lot = 0;         // the first lot that has it
  };

  void find_neighbours() {
    for (const auto* list : {&input_.survey, &input_.map}) {
      const bool map = list == &input_.map;
      for (const Neighbour& n : *list) {
        if (n.ring.size() < 3) continue;
        // A map parcel of a 地番 the survey has is that lot as the map shows it: the survey's
        // outline stands for it.
        if (map && survey_has(n.number)) continue;
        for (const Lot& lot : input_.lots) {
          std::vector<Point> ring;
          for (const Corner& c : lot.corners) ring.push_back(c.at);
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

  void draw_lots() {
    // Every side once; a side two drawn lots share is the dividing line.
    std::map<std::pair<std::string, std::string>, std::size_t> seen;
    const auto key = [](const Point& a, const Point& b) {
      const std::string ka = fmt_fixed(a.north, 0, 3) + "," + fmt_fixed(a.east, 0, 3);
      const std::string kb = fmt_fixed(b.north, 0, 3) + "," + fmt_fixed(b.east, 0, 3);
      return ka < kb ? std::make_pair(ka, kb) : std::make_pair(kb, ka);
    };
    for (std::size_t l = 0; l < input_.lots.size(); ++l) {
      const auto& corners = input_.lots[l].corners;
      for (std::size_t i = 0; i < corners.size(); ++i) {
        const Corner& a = corners[i];
        const Corner& b = corners[(i + 1) % corners.size()];
        const auto k = key(a.at, b.at);
        const auto found = seen.find(k);
        if (found != seen.end()) {
          if (sides_[found->second].lot != static_cast<int>(l)) sides_[found->second].split = true;
          continue;
        }
        seen.emplace(k, sides_.size());
        sides_.push_back(Side{a.at, b.at, a.name, b.name, false, static_cast<int>(l)});
      }
    }
    for (const Side& s : sides_) {
      // A scale forced too small for the land: what lies beyond the figure's half is cut off.
      Pos a = page(s.a), b = page(s.b);
      if (!clip(a, b, area_)) continue;
      sheet_.strokes.push_back(Stroke{{a, b},
                                      false,
                                      kMaxLineWidth,
                                      s.split ? Dash::kChain : Dash::kSolid,
                                      s.split ? Role::kSplit : Role::kLot});
      obstacles_.add_segment(a, b);
    }
    // Corner marks: a ring for a corner with a boundary mark, a dot for one without.
    std::set<std::string> marked;
    for (const Lot& lot : input_.lots) {
      for (const Corner& c : lot.corners) {
        if (!marked.insert(c.name + "\n" + fmt_fixed(c.at.north, 0, 3) + fmt_fixed(c.at.east, 0, 3))
                 .second)
          continue;
        const auto kind = info_.markers.find(c.name);
        const bool mark = kind != info_.markers.end() && !no_marker(kind->second);
        const Pos p = page(c.at);
        if (!inner_.contains(p)) continue;
        sheet_.circles.push_back(Circle{p, mark ? 0.6 : 0.3, !mark, kThinLine, Role::kCornerMark});
        const double r = mark ? 0.6 : 0.3;
        obstacles_.add_box({Pos{p.x - r, p.y - r}, Pos{p.x + r, p.y - r}, Pos{p.x + r, p.y + r},
                            Pos{p.x - r, p.y + r}});
        corners_.push_back(&c);
      }
    }
  }

  void draw_neighbour_lines() {
    for (std::size_t k = 0; k < neighbours_.size(); ++k) {
      const Neighbour* n = neighbours_[k];
      const double tolerance = from_map_[k] ? kMapTouch : kSameCorner;
      for (std::size_t i = 0; i < n->ring.size(); ++i) {
        Pos a = page(n->ring[i]), b = page(n->ring[(i + 1) % n->ring.size()]);
        if (on_drawn_side(n->ring[i], n->ring[(i + 1) % n->ring.size()], tolerance)) continue;
        if (!clip(a, b, inner_)) continue;
        if (std::hypot(b.x - a.x, b.y - a.y) < 1e-6) continue;
        sheet_.strokes.push_back(Stroke{{a, b}, false, kThinLine, Dash::kDashed, Role::kNeighbour});
        obstacles_.add_segment(a, b);
      }
    }
  }

  // Whether a neighbour's side lies along a side already drawn (it is the lot's own line).
  bool on_drawn_side(const Point& a, const Point& b, double tolerance) const {
    for (const Side& s : sides_) {
      if (dist_to_segment(a, s.a, s.b) <= tolerance && dist_to_segment(b, s.a, s.b) <= tolerance) {
        return true;
      }
    }
    return false;
  }

  void draw_control_points() {
    for (const auto& [name, title] : info_.control_points) {
      if (title.empty()) continue;  // a template's line not filled in
      for (const Corner& c : input_.named_points) {
        if (c.name != name) continue;
        const Pos p = page(c.at);
        if (!inner_.contains(p)) break;
        sheet_.circles.push_back(Circle{p, 1.0, false, kThinLine, Role::kCornerMark});
        sheet_.circles.push_back(Circle{p, 0.3, true, kThinLine, Role::kCornerMark});
        obstacles_.add_box({Pos{p.x - 1, p.y - 1}, Pos{p.x + 1, p.y - 1}, Pos{p.x + 1, p.y + 1},
                            Pos{p.x - 1, p.y + 1}});
        label_near(c.name, p, kCornerSize, 1.5, Role::kCornerLabel);
        break;
      }
    }
  }

  void place_north_arrow() {
    // In the corner of the figure's half that the lots' lines leave free.
    const double w = 10, h = 22;
    const std::array<Pos, 4> corners = {
        Pos{area_.right - 4 - w, area_.top + 4}, Pos{area_.left + 4, area_.top + 4},
        Pos{area_.right - 4 - w, area_.bottom - 4 - h}, Pos{area_.left + 4, area_.bottom - 4 - h}};
    Pos at = corners[0];
    for (const Pos& c : corners) {
      if (!obstacles_.meets(box_of(Rect{c.x, c.y, c.x + w, c.y + h}))) {
        at = c;
        break;
      }
    }
    const double cx = at.x + w / 2;
    const Pos tip{cx, at.y + 6}, left{cx - 3, at.y + h}, right{cx + 3, at.y + h},
        notch{cx, at.y + h - 4};
    sheet_.strokes.push_back(
        Stroke{{tip, right, notch, left}, true, kMaxLineWidth, Dash::kSolid, Role::kNorthArrow});
    sheet_.strokes.push_back(
        Stroke{{tip, notch}, false, kThinLine, Dash::kSolid, Role::kNorthArrow});
    Text n = place("N", 4, Pos{cx, at.y}, Anchor::kTop, 0, Role::kNorthArrow);
    obstacles_.add_box(box_of(Rect{at.x, at.y, at.x + w, at.y + h}));
    sheet_.texts.push_back(std::move(n));
  }

  static std::array<Pos, 4> box_of(const Rect& r) {
    return {Pos{r.left, r.top}, Pos{r.right, r.top}, Pos{r.right, r.bottom}, Pos{r.left, r.bottom}};
  }

  // Puts a text if its box is inside the figure and clear of everything; true when it did.
  bool try_place(const Text& t) {
    if (!inner_.contains(t.bounds) || obstacles_.meets(t.corners)) return false;
    obstacles_.add_box(t.corners);
    sheet_.texts.push_back(t);
    return true;
  }

  // A label round a point: the nearest free place on rings of growing distance, with a thin
  // leader from the point when it stands off.
  bool label_near(const std::string& text, Pos p, double size, double start, Role role,
                  double preferred = std::numeric_limits<double>::quiet_NaN()) {
    // The anchor on the side of the text that faces the point, for the eight directions from
    // east counter-clockwise.
    static constexpr Anchor kAround[8] = {
        Anchor::kLeft,  Anchor::kBottomLeft, Anchor::kBottom, Anchor::kBottomRight,
        Anchor::kRight, Anchor::kTopRight,   Anchor::kTop,    Anchor::kTopLeft};
    const bool outward = !std::isnan(preferred);
    const double base = outward ? preferred : 0;
    // With a preferred direction (out of the lot), every distance on that side is tried before
    // the other side: a name stays outside its lot when there is room there at all.
    for (const bool far_side : {false, true}) {
      if (far_side && !outward) break;
      for (const double reach : {start, start + 1.2, start + 3, start + 5, start + 8, start + 12}) {
        for (int k = 0; k < 16; ++k) {
          const int steps = (k + 1) / 2 * (k % 2 == 0 ? 1 : -1);  // 0, -1, 1, -2, 2, ... 8
          if (outward && (std::abs(steps) > 4) != far_side) continue;
          const double dir = base + steps * std::numbers::pi / 8;
          const Pos at{p.x + std::cos(dir) * reach, p.y - std::sin(dir) * reach};
          const double deg = std::fmod(dir * 180 / std::numbers::pi + 720.0 + 22.5, 360.0);
          const Anchor anchor = kAround[static_cast<int>(deg / 45) % 8];
          const Text t = place(text, size, at, anchor, 0, role);
          if (try_place(t)) {
            if (reach > start + 1.5) {
              const Pos from{p.x + std::cos(dir) * 0.8, p.y - std::sin(dir) * 0.8};
              sheet_.strokes.push_back(
                  Stroke{{from, at}, false, kThinLine, Dash::kSolid, Role::kOther});
            }
            return true;
          }
        }
      }
    }
    return false;
  }

  void place_lot_numbers() {
    for (const Lot& lot : input_.lots) {
      std::vector<Point> ring;
      for (const Corner& c : lot.corners) ring.push_back(c.at);
      const Pos p = page(geometry::label_point(ring));
      bool done = false;
      for (const double size : {kLotSize, 3.5, 2.5}) {
        if (try_place(place(lot.number, size, p, Anchor::kCentre, 0, Role::kLotNumber))) {
          done = true;
          break;
        }
      }
      if (!done && !label_near(lot.number, p, 2.5, 1, Role::kLotNumber)) {
        notes_.push_back("地番「" + lot.number + "」を図の中に置く場所がありません");
      }
    }
  }

  void place_corner_labels() {
    std::size_t missing = 0;
    for (const Corner* c : corners_) {
      // Outward: away from the middle of the corner's lot neighbours on the page.
      const Pos p = page(c->at);
      const double preferred = outward(*c);
      if (!label_near(c->name, p, kCornerSize, 1.2, Role::kCornerLabel, preferred)) ++missing;
    }
    if (missing > 0) {
      notes_.push_back(std::to_string(missing) +
                       " 点の点名を図の中に置く場所がありません（座標一覧を見てください）");
    }
  }

  // The direction (radians, counter-clockwise from east on the page) that bisects the corner's
  // outer angle in its lot.
  double outward(const Corner& c) const {
    for (const Lot& lot : input_.lots) {
      const auto& cs = lot.corners;
      for (std::size_t i = 0; i < cs.size(); ++i) {
        if (&cs[i] != &c) continue;
        const Pos p = page(c.at);
        const Pos prev = page(cs[(i + cs.size() - 1) % cs.size()].at);
        const Pos next = page(cs[(i + 1) % cs.size()].at);
        const double a1 = std::atan2(-(prev.y - p.y), prev.x - p.x);
        const double a2 = std::atan2(-(next.y - p.y), next.x - p.x);
        double mid = (a1 + a2) / 2;
        // The bisector that points out of the lot.
        std::vector<Point> ring;
        for (const Corner& k : cs) ring.push_back(k.at);
        const double probe = 0.5 * scale_ / 1000.0;  // half a millimetre on the page, in metres
        const Point test{c.at.north + std::sin(mid) * probe, c.at.east + std::cos(mid) * probe};
        if (geometry::inside_ring(ring, test)) mid += std::numbers::pi;
        return mid;
      }
    }
    return 0;
  }

  void place_side_lengths() {
    for (const Side& s : sides_) {
      // The length from the coordinates as the sheet prints them, rounded exactly.
      const std::string text = side_length_text(s.a, s.b);
      const Pos a = page(s.a), b = page(s.b);
      double angle = std::atan2(-(b.y - a.y), b.x - a.x) * 180 / std::numbers::pi;
      if (angle > 90) angle -= 180;
      if (angle <= -90) angle += 180;
      const double r = angle * std::numbers::pi / 180;
      // The normal pointing out of the lot that owns the side.
      const Pos mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
      Pos normal{-std::sin(r), -std::cos(r)};  // "up" from the text's baseline, on the page
      const auto& lot = input_.lots[static_cast<std::size_t>(s.lot)];
      std::vector<Point> ring;
      for (const Corner& k : lot.corners) ring.push_back(k.at);
      // Half a millimetre up from the side's middle, in metres (the page's y runs south).
      const double probe_step = 0.5 * scale_ / 1000.0;
      const Point probe{(s.a.north + s.b.north) / 2 - normal.y * probe_step,
                        (s.a.east + s.b.east) / 2 + normal.x * probe_step};
      const bool up_is_inside = geometry::inside_ring(ring, probe);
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
            if (try_place(t)) {
              placed = true;
              break;
            }
          }
        }
      }
      if (!placed) unplaced_sides_.push_back({s.from, s.to, text});
    }
  }

  void place_neighbour_numbers() {
    for (const Neighbour* n : neighbours_) {
      // Candidate places: inside the neighbour, near the drawn lots, from the points of its
      // outline nearest them inwards.
      std::vector<Pos> candidates;
      const Point inner = geometry::label_point(n->ring);
      const Pos centre = page(inner);
      if (inner_.contains(centre)) candidates.push_back(centre);
      for (const Side& s : sides_) {
        const Point m{(s.a.north + s.b.north) / 2, (s.a.east + s.b.east) / 2};
        const double dn = s.b.north - s.a.north, de = s.b.east - s.a.east;
        const double len = std::hypot(dn, de);
        if (len == 0) continue;
        for (const double mm : {5.0, 8.0, 12.0, 18.0}) {
          const double d = mm * scale_ / 1000.0;
          for (const double sign : {1.0, -1.0}) {
            const Point q{m.north + sign * de / len * d, m.east - sign * dn / len * d};
            if (!geometry::inside_ring(n->ring, q)) continue;
            bool in_lot = false;
            for (const Lot& lot : input_.lots) {
              std::vector<Point> ring;
              for (const Corner& k : lot.corners) ring.push_back(k.at);
              in_lot = in_lot || geometry::inside_ring(ring, q);
            }
            if (!in_lot) candidates.push_back(page(q));
          }
        }
      }
      bool placed = false;
      for (const Pos& p : candidates) {
        for (const double size : {kNeighbourSize, 2.5}) {
          if (try_place(place(n->number, size, p, Anchor::kCentre, 0, Role::kNeighbourNumber))) {
            placed = true;
            break;
          }
        }
        if (placed) break;
      }
      if (!placed && !candidates.empty()) {
        notes_.push_back("隣接地「" + n->number + "」の地番を図の中に置く場所がありません");
      }
    }
  }

  const DrawingInput& input_;
  const DrawingInfo& info_;
  int scale_;
  Rect area_, inner_;
  Sheet& sheet_;
  std::vector<std::string>& notes_;
  Point middle_;
  Pos centre_;
  std::vector<const Neighbour*> neighbours_;
  std::vector<bool> from_map_;  // for each neighbour: a parcel of the registry map
  std::vector<Side> sides_;
  std::vector<const Corner*> corners_;
  Obstacles obstacles_;
  std::vector<std::array<std::string, 3>> unplaced_sides_;
};

// Whether the lots' extent fits the figure's half at the scale, with room for the labels.
bool fits(const geometry::Box& extent, int scale, const Rect& area) {
  const double w = extent.width() * 1000 / scale, h = extent.height() * 1000 / scale;
  return w + 2 * kFigureMargin <= area.width() && h + 2 * kFigureMargin <= area.height();
}

// The tables in the order they fill the sheets.
std::vector<Table> tables_for(const DrawingInput& input, const DrawingInfo& info,
                              const std::vector<std::array<std::string, 3>>& unplaced_sides) {
  std::vector<Table> tables;
  // The area of each lot by the coordinate method.
  for (const Lot& lot : input.lots) {
    std::vector<CornerXY> xy;
    for (const Corner& c : lot.corners) xy.push_back(CornerXY{c.at.north, c.at.east});
    const auto method = coordinate_method(xy);
    Table t;
    t.caption = "求積表（座標法）  地番 " + lot.number;
    t.columns = {{"点名", false},
                 {"X", true},
                 {"Y", true},
                 {"X(n+1)-X(n-1)", true},
                 {"Y×(X(n+1)-X(n-1))", true}};
    if (!method) {
      t.totals = {{"座標が大きすぎて計算できません", ""}};
      tables.push_back(std::move(t));
      continue;
    }
    for (std::size_t i = 0; i < lot.corners.size(); ++i) {
      const CoordinateRow& r = method->rows[i];
      t.rows.push_back({lot.corners[i].name, millimetre_text(r.x), millimetre_text(r.y),
                        millimetre_text(r.x_span), square_millimetre_text(r.product)});
    }
    const std::string kind = land_category_of(info, lot.number);
    const std::int64_t twice = method->double_area < 0 ? -method->double_area : method->double_area;
    t.totals = {{"倍面積", square_millimetre_text(twice) + " ㎡"},
                {"面積", half_area_text(twice) + " ㎡"},
                {"地積" + (kind.empty() ? std::string() : "（" + kind + "）"),
                 registered_area_text(twice, kind) + " ㎡"}};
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
      by_kind[kind == info.markers.end() || no_marker(kind->second) ? "なし" : kind->second]
          .push_back(c.name);
    }
  }
  for (const auto& [kind, names] : by_kind) {
    // Names in lines of at most 40 columns.
    std::string line;
    bool first_line = true;
    for (const std::string& name : names) {
      if (!line.empty() && text_columns(line) + text_columns(name) + 1 > 40) {
        legend.rows.push_back({first_line ? kind : "", line});
        first_line = false;
        line.clear();
      }
      line += (line.empty() ? "" : ",") + name;
    }
    if (!line.empty()) legend.rows.push_back({first_line ? kind : "", line});
  }
  tables.push_back(std::move(legend));
  // Control points.
  const bool any_control = std::any_of(info.control_points.begin(), info.control_points.end(),
                                       [](const auto& entry) { return !entry.second.empty(); });
  if (any_control) {
    Table control;
    control.caption = "基本三角点等";
    control.columns = {{"符号", false}, {"名称", false}, {"X", true}, {"Y", true}};
    for (const auto& [name, title] : info.control_points) {
      if (title.empty()) continue;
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
  return tables;
}

}  // namespace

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
  for (const std::string& name : lot_names) {
    const std::string wanted = lot_name_key(name);
    std::int32_t found = 0;
    for (std::int32_t k = 1; k <= store.parcel_count && found == 0; ++k) {
      if (!wanted.empty() && trim_blanks(store.parcel_label[SurveyStore::idx(k)]) == wanted) {
        found = k;
      }
    }
    if (found == 0) {
      result.unknown.push_back(name);
      continue;
    }
    if (drawn[SurveyStore::idx(found)]) continue;
    drawn[SurveyStore::idx(found)] = true;
    result.input.lots.push_back(Lot{wanted, corners_of(found)});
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

std::vector<std::string> missing_items(const DrawingInput& input, const DrawingInfo& info) {
  std::vector<std::string> missing;
  if (info.author.empty()) missing.emplace_back("作成者");
  if (info.applicant.empty()) missing.emplace_back("申請人");
  if (info.district.empty()) missing.emplace_back("地番区域");
  if (info.zone < 1 || info.zone > 19) missing.emplace_back("座標系");
  if (!info.surveyed) missing.emplace_back("測量年月日");
  if (!info.drawn) missing.emplace_back("作成年月日");
  for (const Lot& lot : input.lots) {
    const std::string category = land_category_of(info, lot.number);
    if (category.empty()) {
      missing.push_back("地番「" + lot.number + "」の地目");
    } else if (!is_land_category(category)) {
      missing.push_back("地番「" + lot.number + "」の地目（「" + category +
                        "」は登記の地目ではありません）");
    }
    if (lot.corners.size() < 3) missing.push_back("地番「" + lot.number + "」の筆界点（3 点以上）");
  }
  if (input.lots.empty()) missing.emplace_back("地番");
  return missing;
}

Layout lay_out(const DrawingInput& input, const DrawingInfo& info, const LayoutOptions& options) {
  Layout layout;
  layout.missing = missing_items(input, info);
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
    }
  }

  // The first sheet: the figure, then the tables in the other half and on further sheets.
  Sheet first = blank_sheet(page, options.portrait);
  Figure figure(input, info, layout.scale, page.figure, first, layout.notes);
  figure.draw(extent);
  std::vector<Table> tables = tables_for(input, info, figure.unplaced_sides());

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
  };
  constexpr double kGap = 4;
  for (const Table& t : tables) {
    std::size_t row = 0;
    bool continued = false;
    double width = 0;
    for (const double c : column_widths(t)) width += c;
    // A table starts below all that is in the region, at its left edge; a narrow one that
    // runs out of room continues in a column beside itself.
    x = regions[region].second.left;
    y = lowest;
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
      const double used = draw_table(sheets[regions[region].first], t, row, row + fit, with_totals,
                                     Pos{x, y}, continued);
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
        list += "　未記入: ";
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
