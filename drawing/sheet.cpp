#include "drawing/sheet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/utf8.h"

namespace kelvara::drawing {
namespace {

// Characters that code page 932 writes in one byte: ASCII and the half-width katakana.
bool narrow(char32_t c) { return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F); }

// The spans of two point sets projected on an axis overlap by more than a hair.
template <std::size_t N, std::size_t M>
bool spans_overlap(const std::array<Pos, N>& a, const std::array<Pos, M>& b, Pos axis) {
  double a_min = INFINITY, a_max = -INFINITY, b_min = INFINITY, b_max = -INFINITY;
  for (const Pos& p : a) {
    const double d = p.x * axis.x + p.y * axis.y;
    a_min = std::min(a_min, d);
    a_max = std::max(a_max, d);
  }
  for (const Pos& p : b) {
    const double d = p.x * axis.x + p.y * axis.y;
    b_min = std::min(b_min, d);
    b_max = std::max(b_max, d);
  }
  constexpr double kHair = 1e-9;
  return a_min < b_max - kHair && b_min < a_max - kHair;
}

}  // namespace

int text_columns(std::string_view utf8) {
  int columns = 0;
  for (std::size_t i = 0; i < utf8.size();) columns += narrow(utf8::next(utf8, i)) ? 1 : 2;
  return columns;
}

double text_width(std::string_view utf8, double size) { return text_columns(utf8) * size / 2; }

Text place(std::string text, double size, Pos at, Anchor anchor, double angle, Role role) {
  Text t;
  t.size = size;
  t.at = at;
  t.anchor = anchor;
  t.angle = angle;
  t.role = role;
  const double w = text_width(text, size);
  t.text = std::move(text);
  // The anchor's place on the unturned box, from the box's top-left corner.
  const int column = static_cast<int>(anchor) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(anchor) / 3;     // 0 top, 1 middle, 2 bottom
  const double ax = w * column / 2;
  const double ay = size * row / 2;
  // Turning counter-clockwise on the page, whose y axis points down.
  const double r = angle * std::numbers::pi / 180;
  const double c = std::cos(r), s = std::sin(r);
  const auto turned = [&](double dx, double dy) {
    return Pos{at.x + dx * c + dy * s, at.y - dx * s + dy * c};
  };
  t.corners = {turned(-ax, -ay), turned(w - ax, -ay), turned(w - ax, size - ay),
               turned(-ax, size - ay)};
  t.bounds = Rect{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Pos& p : t.corners) {
    t.bounds.left = std::min(t.bounds.left, p.x);
    t.bounds.top = std::min(t.bounds.top, p.y);
    t.bounds.right = std::max(t.bounds.right, p.x);
    t.bounds.bottom = std::max(t.bounds.bottom, p.y);
  }
  return t;
}

Pos baseline_start(const Text& text, double descent_ratio) {
  // From the bottom-left corner, up the box's left side by the descent.
  const Pos bottom_left = text.corners[3];
  const Pos top_left = text.corners[0];
  const double k = descent_ratio;
  return Pos{bottom_left.x + (top_left.x - bottom_left.x) * k,
             bottom_left.y + (top_left.y - bottom_left.y) * k};
}

bool boxes_overlap(const std::array<Pos, 4>& a, const std::array<Pos, 4>& b) {
  // Separating axes: the normals of both boxes' sides.
  for (const auto* box : {&a, &b}) {
    for (std::size_t i = 0; i < 2; ++i) {
      const Pos e{(*box)[i + 1].x - (*box)[i].x, (*box)[i + 1].y - (*box)[i].y};
      const double len = std::hypot(e.x, e.y);
      if (len == 0) continue;
      if (!spans_overlap(a, b, Pos{-e.y / len, e.x / len})) return false;
    }
  }
  return true;
}

bool segment_meets_box(Pos from, Pos to, const std::array<Pos, 4>& box) {
  const std::array<Pos, 2> segment = {from, to};
  for (std::size_t i = 0; i < 2; ++i) {
    const Pos e{box[i + 1].x - box[i].x, box[i + 1].y - box[i].y};
    const double len = std::hypot(e.x, e.y);
    if (len > 0 && !spans_overlap(segment, box, Pos{-e.y / len, e.x / len})) return false;
  }
  const Pos d{to.x - from.x, to.y - from.y};
  const double len = std::hypot(d.x, d.y);
  if (len > 0 && !spans_overlap(segment, box, Pos{-d.y / len, d.x / len})) return false;
  return true;
}

}  // namespace kelvara::drawing
