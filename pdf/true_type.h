#pragma once
// A TrueType font program as a PDF document embeds it: the glyph of each character (the font's
// character map), each glyph's advance, the vertical metrics, and a smaller font program that
// keeps only the outlines a document uses. Glyph numbers stay those of the font, so a document
// writes its text with them directly.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::pdf {

// One table of a font program by its four-letter tag ("glyf", "cvt "); empty when the font has
// none.
using FontTables = std::function<std::string(std::string_view tag)>;

class TrueTypeFont {
 public:
  // Nothing when the font has no TrueType outlines (a font of PostScript outlines has none),
  // when its licence forbids embedding, or when a table it needs is damaged.
  static std::optional<TrueTypeFont> from_tables(const FontTables& tables);

  std::uint16_t glyph(char32_t c) const;   // 0, the font's box for a missing glyph, when none
  int advance(std::uint16_t glyph) const;  // in font units
  int units_per_em() const { return units_per_em_; }
  int ascent() const { return ascent_; }    // font units above the baseline
  int descent() const { return descent_; }  // font units, negative below the baseline
  const std::array<int, 4>& bounding_box() const { return bbox_; }  // x min, y min, x max, y max
  std::size_t glyph_count() const { return glyph_count_; }
  const std::string& postscript_name() const { return name_; }

  // A font program with the outlines of the used glyphs (used[g]), of the glyphs they are
  // composed of and of glyph 0; every other glyph is left empty.
  std::string subset(const std::vector<bool>& used) const;

 private:
  TrueTypeFont() = default;
  std::string_view glyph_data(std::uint16_t glyph) const;

  std::string head_, hhea_, maxp_, hmtx_, glyf_;
  std::vector<std::pair<std::string, std::string>> kept_;  // copied as they are: hinting, OS/2
  std::vector<std::uint32_t> offsets_;  // where each glyph starts in glyf, and where the last ends
  std::vector<std::uint16_t> bmp_;      // glyph of each character of the basic plane
  struct Group {
    char32_t first, last;
    std::uint32_t glyph;  // of the first
  };
  std::vector<Group> supplementary_;  // characters beyond the basic plane, in order
  std::size_t glyph_count_ = 0;
  std::size_t metrics_count_ = 0;  // glyphs with an advance of their own in hmtx
  int units_per_em_ = 1000;
  int ascent_ = 0;
  int descent_ = 0;
  std::array<int, 4> bbox_{};
  std::string name_;
};

}  // namespace kelvara::pdf
