#pragma once
// A font program as a PDF document embeds it: the glyph of each character (the font's
// character map), each glyph's advance, the vertical metrics, and a smaller font program that
// keeps only the outlines a document used. HarfBuzz reads the font (TrueType or CFF outlines,
// one font of a collection) and makes the subset.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvara::pdf {

// What a font's outlines are made of, which decides how a PDF document embeds it.
enum class Outlines { kTrueType, kCff };

// A smaller font program and where each glyph of the whole font went in it.
struct FontSubset {
  std::string program;
  std::unordered_map<std::uint32_t, std::uint32_t> glyph;  // whole font's number -> subset's
};

class Font {
 public:
  // The font at index of a font file (0 unless the file is a collection). Nothing, with the
  // reason in why, when the bytes are no font with outlines of either kind and a Unicode
  // character map, or when the font's licence forbids embedding it (restricted, or only as
  // a bitmap).
  static std::optional<Font> from_bytes(std::string bytes, unsigned index, std::string* why);

  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  ~Font();

  std::uint32_t glyph(char32_t c) const;  // 0, the box for a missing glyph, when none
  bool has(char32_t c) const { return glyph(c) != 0; }
  int advance(std::uint32_t glyph) const;  // in font units
  int units_per_em() const { return units_per_em_; }
  int ascent() const { return ascent_; }    // font units above the baseline
  int descent() const { return descent_; }  // font units, negative below the baseline
  const std::array<int, 4>& bounding_box() const { return bbox_; }  // x min, y min, x max, y max
  std::size_t glyph_count() const { return advances_.size(); }
  const std::string& postscript_name() const { return name_; }
  Outlines outlines() const { return outlines_; }
  // Whether the licence lets a document carry only the glyphs it uses; when not, subset()
  // keeps every glyph.
  bool may_subset() const { return may_subset_; }

  // A font program with the outlines of the given glyphs, of the glyphs they are made of and
  // of glyph 0. A CFF font keeps its glyph numbers (a document selects its glyphs by them);
  // nothing when the subsetter failed.
  std::optional<FontSubset> subset(const std::vector<std::uint32_t>& glyphs) const;

  // A glyph's outline in font units (y upwards from the baseline): closed contours, each a
  // polygon whose curves were flattened to within tolerance font units. For drawing text
  // where no PDF reader does it (an image of the page).
  using Contour = std::vector<std::array<double, 2>>;
  std::vector<Contour> outline(std::uint32_t glyph, double tolerance) const;

 private:
  struct Face;
  Font() = default;

  std::unique_ptr<Face> face_;
  std::vector<std::uint16_t> bmp_;  // glyph of each character of the basic plane
  std::unordered_map<char32_t, std::uint32_t> supplementary_;
  std::vector<int> advances_;
  int units_per_em_ = 1000;
  int ascent_ = 0;
  int descent_ = 0;
  std::array<int, 4> bbox_{};
  std::string name_;
  Outlines outlines_ = Outlines::kTrueType;
  bool may_subset_ = true;
};

}  // namespace kelvara::pdf
