#pragma once
// A PDF document of text pages, written to its sink as the pages come: each page goes out when
// it is complete; the fonts (with the outlines the document used, nothing more), the page tree
// and the cross-reference table follow at the end. Fonts are embedded as CID fonts with the
// glyphs the document used. A TrueType font gives each character of the text a code of its
// own (its glyph found through the font's map from codes to glyphs), so every character copies
// out as itself even where two share a glyph or the font lacks one; a CFF font's codes are its
// glyph numbers. Each font carries the character of every code, so the text can be searched
// and copied.
//
// A line of text is one string: a viewer places its glyphs by the advances the document gives
// for the font, the same advances a printer's driver uses. A report page of a few hundred
// characters stays a few hundred bytes once compressed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/font.h"

namespace kelvara::pdf {

class Document {
 public:
  // Receives the document's bytes in order; false when they could not be written, after which
  // the document writes nothing more.
  using Sink = std::function<bool(std::string_view)>;

  explicit Document(Sink sink);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The number by which text names the font.
  int add_font(Font font);
  const Font& font(int number) const;

  // Starts a page of the size in points (wider than high for a landscape page); a page still
  // open is completed first.
  void begin_page(double width, double height);
  // UTF-8 text on the open page, the start of its baseline at (x, y) points from the page's
  // top-left corner, in the font at the size in points. A character the font lacks shows the
  // font's box for a missing glyph (whoever writes the text looks for a font that has it).
  void text(int font, double size, double x, double y, std::string_view utf8);
  // The same turned by angle degrees counter-clockwise about the baseline's start, its
  // advances stretched by stretch (1 keeps the font's own).
  void text(int font, double size, double x, double y, std::string_view utf8, double angle,
            double stretch);

  // A place on the page in points from its top-left corner.
  struct Point {
    double x = 0;
    double y = 0;
  };
  // A line through the points (closed back to the first when closed), width points wide, in
  // dashes of the lengths in points (drawn, gap, drawn, ...; empty for a solid line). Lines
  // end and join square-cut, as drawn lines of a survey do.
  void line(const std::vector<Point>& points, bool closed, double width,
            const std::vector<double>& dashes = {});
  // A circle: filled, or outlined width points wide.
  void circle(Point centre, double radius, bool filled, double width);
  // Completes the open page, if any.
  void end_page();
  // Completes the document; false when any write failed or a font could not be made smaller.
  bool finish();

  bool failed() const { return failed_; }
  int pages() const { return static_cast<int>(pages_.size()); }

 private:
  struct FontState;
  class Compressor;
  int new_object();
  void begin_object(int number);
  void write_stream(int number, std::string_view data, std::string_view dictionary = {});
  void flush(bool all);
  void write_font(FontState& font);

  Sink sink_;
  std::unique_ptr<Compressor> compressor_;
  std::string out_;                     // written but not yet handed to the sink
  std::uint64_t written_ = 0;           // bytes handed to the sink so far
  std::vector<std::uint64_t> offsets_;  // of each object, by number (0 is the free entry)
  std::vector<int> pages_;              // page objects in order
  std::vector<std::unique_ptr<FontState>> fonts_;
  std::string content_;  // of the open page
  bool page_open_ = false;
  double page_width_ = 0, page_height_ = 0;
  void begin_text();
  void end_text();
  void set_line(double width, const std::vector<double>& dashes);

  int current_font_ = -1;
  double current_size_ = 0;
  bool in_text_ = false;    // between BT and ET
  double line_width_ = -1;  // of the open page's graphics state; -1 unset
  std::vector<double> dashes_;
  bool failed_ = false;
  bool finished_ = false;
  bool needs_version_16_ = false;  // a CFF font is embedded as an OpenType program
};

}  // namespace kelvara::pdf
