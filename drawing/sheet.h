#pragma once
// A drawing sheet as a display list: everything on the page in millimetres from its top-left
// corner (x to the right, y downwards), so that the window's painter, the PDF writer and the
// image writer draw the same list and nothing is laid out twice. The layout knows the box of
// every text, which is how it keeps labels off one another, off the lines and off the tables.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::drawing {

struct Pos {
  double x = 0;  // mm from the page's left edge
  double y = 0;  // mm from the page's top edge
  bool operator==(const Pos&) const = default;
};

struct Rect {
  double left = 0, top = 0, right = 0, bottom = 0;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  bool contains(const Pos& p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  bool contains(const Rect& r) const {
    return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
  }
  // Whether the two have inner points in common (touching edges do not meet).
  bool meets(const Rect& r) const {
    return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
  }
  bool operator==(const Rect&) const = default;
};

// Lines of a drawing for the registry are 0.2 mm or finer.
inline constexpr double kMaxLineWidth = 0.2;
inline constexpr double kThinLine = 0.1;

enum class Dash {
  kSolid,
  kDashed,  // 2 mm drawn, 1 mm gap (the sides of neighbouring lots)
  kChain,   // 4 mm, gap, 0.5 mm, gap (the line that parts two lots of a division)
};

// The lengths (mm) of a dash pattern, drawn and gap in turn from the line's start; empty for a
// solid line. The one definition the window's painter, the PDF and the TIFF writers all use, so
// a chain line looks the same on paper as in the files.
inline std::vector<double> dash_lengths(Dash dash) {
  switch (dash) {
    case Dash::kDashed:
      return {2.0, 1.0};
    case Dash::kChain:
      return {4.0, 0.7, 0.5, 0.7};
    case Dash::kSolid:
      break;
  }
  return {};
}

// What a line or a text is, for whoever wants to draw parts differently or check them.
enum class Role {
  kFrame,      // page frame, the rule between the halves, table rules
  kLot,        // a side of a lot drawn
  kSplit,      // a side two listed lots share (the dividing line)
  kNeighbour,  // a side of a neighbouring lot
  kCornerMark,
  kCornerLabel,
  kSideLength,
  kLotNumber,
  kNeighbourNumber,
  kNorthArrow,
  kLeader,  // the thin line from a point or a lot to a label set off it (ends at the label's
            // anchor)
  kTable,   // texts of the tables and the title block
  kTitle,
  kDraft,  // the draft's mark across the sheet and its list of what is missing
  kOther,
};

// An open or closed polyline.
struct Stroke {
  std::vector<Pos> points;
  bool closed = false;
  double width = kMaxLineWidth;  // mm
  Dash dash = Dash::kSolid;
  Role role = Role::kFrame;
};

// A circle, outlined or filled (corner marks, the control points' mark).
struct Circle {
  Pos centre;
  double radius = 0;  // mm
  bool filled = false;
  double width = kThinLine;
  Role role = Role::kCornerMark;
};

// Where the text's anchor point lies on the text's own box.
enum class Anchor {
  kTopLeft,
  kTop,
  kTopRight,
  kLeft,
  kCentre,
  kRight,
  kBottomLeft,
  kBottom,
  kBottomRight
};

// A line of text. The box of a text is size high and as wide as text_width gives: a face of
// fixed pitch, in which a character of one byte in code page 932 is half an em wide and any
// other a whole em. A writer whose font advances differ stretches or narrows the line to the
// box, so text never leaves it.
struct Text {
  std::string text;   // UTF-8, one line
  double size = 2.5;  // em height in mm
  Pos at;             // the anchor point
  Anchor anchor = Anchor::kTopLeft;
  double angle = 0;  // degrees counter-clockwise about the anchor, as seen on the page
  Role role = Role::kOther;
  // Corners of the box on the page (top-left, top-right, bottom-right, bottom-left of the
  // unrotated text, turned with it) and the bounds of those corners; made by place().
  std::array<Pos, 4> corners{};
  Rect bounds;
};

// Width of a text in mm at size (see Text).
double text_width(std::string_view utf8, double size);
// Columns of a text: 1 for a character of one byte in code page 932, 2 for any other.
int text_columns(std::string_view utf8);

// A text with its corners and bounds worked out.
Text place(std::string text, double size, Pos at, Anchor anchor, double angle = 0,
           Role role = Role::kOther);

// The corners of the text's box, its left end at the baseline's start, as a point on the
// page: where a writer puts the start of the line. The baseline lies descent_ratio of the
// size above the box's bottom (0.12 for the faces the program uses).
Pos baseline_start(const Text& text, double descent_ratio = 0.12);

// Whether two turned boxes (each four corners in order) overlap with inner points.
bool boxes_overlap(const std::array<Pos, 4>& a, const std::array<Pos, 4>& b);
// Whether a segment crosses or enters a turned box.
bool segment_meets_box(Pos from, Pos to, const std::array<Pos, 4>& box);

struct Sheet {
  double width = 364;   // mm (B4 landscape)
  double height = 257;  // mm
  bool portrait = false;
  int number = 1;  // this sheet's place in the set
  int count = 1;   // sheets in the set
  Rect figure;     // the half that holds the figure
  Rect tables;     // the half that holds the tables and the title
  std::vector<Stroke> strokes;
  std::vector<Circle> circles;
  std::vector<Text> texts;
};

}  // namespace kelvara::drawing
