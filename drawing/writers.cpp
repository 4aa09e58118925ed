/*
 * Turns the display list of sheets into a 1-bit TIFF, a bitmap for one sheet, or a PDF. Fonts for
 * the drawing face are loaded lazily from the finder's list. Each text is split into runs by the
 * first font that has each character, and each run is stretched to the cells of the fixed pitch,
 * so the raster and the PDF place letters where the layout's boxes are. Before any painting,
 * unusable_text refuses sheets with a character no font has. write_tiff and write_pdf open the
 * output, call the matching *_into function, which discards the file on its own failure, and then
 * commit it.
 */
#include "drawing/writers.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "pdf/document.h"
#include "pdf/font.h"
#include "platform/utf8.h"

namespace kelvara::drawing {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// The baseline lies this part of the em above the bottom of a text's box (the faces the
// program uses descend about an eighth of their em).
constexpr double kDescent = 0.12;

// The fonts for the sheet's face in the system's order, each loaded when first needed.
class Fonts {
 public:
  // Only the candidate list is taken here; no font file is read until font_for needs one.
  explicit Fonts(FontFinder& finder) : files_(finder.fonts_for(kDrawingFace)) {}

  // The number of the first font that has c (the first usable font for a character none has);
  // -1 when no font could be loaded at all.
  int font_for(char32_t c) {
    // k walks the loaded fonts and loads the next file each time it runs off the end, so files are
    // read only as far as c needs. When a character is in none of them, every remaining file is
    // read once; after that, load_next returns false at once.
    for (std::size_t k = 0;; ++k) {
      if (k == fonts_.size() && !load_next()) break;
      if (fonts_[k].has(c)) return static_cast<int>(k);
    }
    // -1 only when not a single file could be loaded; otherwise font 0 stands in for a character
    // no font has.
    return fonts_.empty() ? -1 : 0;
  }
  // Whether some font of the system has c (loading further fonts until one has).
  bool any_has(char32_t c) {
    const int k = font_for(c);
    // font_for's fallback to font 0 does not mean font 0 has c, so it is asked again.
    return k >= 0 && fonts_[static_cast<std::size_t>(k)].has(c);
  }
  const pdf::Font& font(int k) const { return fonts_[static_cast<std::size_t>(k)]; }
  // A second copy of font k for a PDF document, which keeps fonts of its own; nothing when
  // the file could not be read again.
  std::optional<pdf::Font> copy(int k) const {
    // used_ and fonts_ are pushed together in load_next, so index k names the file font k came
    // from. The file is read from disk a second time.
    const FontFile& f = used_[static_cast<std::size_t>(k)];
    file_io::FileBytes bytes = file_io::read_whole_file(f.path);
    if (bytes.error) return std::nullopt;
    return pdf::Font::from_bytes(std::move(bytes.bytes), f.index, nullptr);
  }

 private:
  // An unreadable or unparseable file is skipped for good, because next_ has already moved past
  // it.
  bool load_next() {
    while (next_ < files_.size()) {
      const FontFile& file = files_[next_++];
      file_io::FileBytes bytes = file_io::read_whole_file(file.path);
      if (bytes.error) continue;
      if (auto font = pdf::Font::from_bytes(std::move(bytes.bytes), file.index, nullptr)) {
        fonts_.push_back(std::move(*font));
        used_.push_back(file);
        return true;
      }
    }
    return false;
  }

  // All candidate files for the face, in the finder's order.
  std::vector<FontFile> files_;
  // Index in files_ of the next file to try.
  std::size_t next_ = 0;
  std::vector<pdf::Font> fonts_;
  // The file of each loaded font, at the same index as in fonts_.
  std::vector<FontFile> used_;
};

// A run of a text's characters set in one font: where it starts along the line (mm from the
// line's start, by the cells of the fixed pitch) and how wide its cells are.
struct Run {
  // -1 when no font at all could be loaded (see font_for).
  int font = 0;
  std::string text;
  double offset = 0;
  double width = 0;
};

std::vector<Run> runs_of(const Text& t, Fonts& fonts) {
  std::vector<Run> runs;
  double at = 0;
  // Each character's cell is half the size for one byte in code page 932 and the whole size
  // otherwise. For "A図" at 2.5 mm in one font, that gives one run 3.75 mm wide. If 図 is only in
  // font 1, it gives a run of 1.25 mm at offset 0 and one of 2.5 mm at offset 1.25.
  for (std::size_t i = 0; i < t.text.size();) {
    const std::size_t start = i;
    const char32_t c = utf8::next(t.text, i);
    const int font = fonts.font_for(c);
    const double cell = text_width(std::string_view(t.text).substr(start, i - start), t.size);
    // A new run begins only where the font changes, starting at the cells summed so far.
    if (runs.empty() || runs.back().font != font) runs.push_back(Run{font, {}, at, 0});
    runs.back().text.append(t.text, start, i - start);
    runs.back().width += cell;
    at += cell;
  }
  return runs;
}

// The run's advance in the font, in mm at the text's size.
double font_width(const pdf::Font& font, std::string_view text, double size) {
  double units = 0;
  for (std::size_t i = 0; i < text.size();) units += font.advance(font.glyph(utf8::next(text, i)));
  // Font units over units per em, times the size: an advance of 500 in a 1000-unit em at 2.5 mm is
  // 1.25 mm.
  return units * size / font.units_per_em();
}

// ---- the 1-bit rasteriser -----------------------------------------------------------------

using Contour = std::vector<std::array<double, 2>>;  // pixels, x right, y down

// A 1-bit bitmap that starts all white, with set bits as black. Rows are padded to whole bytes,
// with the leftmost pixel in the high bit.
class Canvas {
 public:
  Canvas(int width, int height) {
    bitmap_.width = width;
    bitmap_.height = height;
    // Whole bytes per row: a width of 10 pixels takes 2.
    bitmap_.stride = (width + 7) / 8;
    bitmap_.bits.assign(static_cast<std::size_t>(bitmap_.stride) * static_cast<std::size_t>(height),
                        0);
  }

  // Fills the contours by the non-zero rule: a pixel is black when its centre lies inside.
  void fill(const std::vector<Contour>& contours) {
    double top = INFINITY, bottom = -INFINITY;
    struct Edge {
      double x0, y0, x1, y1;
      int dir;
    };
    std::vector<Edge> edges;
    for (const Contour& c : contours) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        const auto& a = c[i];
        const auto& b = c[(i + 1) % c.size()];
        // A horizontal edge never crosses a row's centre line and would divide by zero below.
        if (a[1] == b[1]) continue;
        // Each edge is stored top-down. dir is +1 where the contour ran downward and -1 where it
        // ran upward, which is what the winding count adds.
        edges.push_back(a[1] < b[1] ? Edge{a[0], a[1], b[0], b[1], 1}
                                    : Edge{b[0], b[1], a[0], a[1], -1});
        top = std::min(top, std::min(a[1], b[1]));
        bottom = std::max(bottom, std::max(a[1], b[1]));
      }
    }
    if (edges.empty()) return;
    // Only rows whose centre y + 0.5 lies between the contours' top and bottom, clamped to the
    // bitmap. A top of 3.2 gives row 3, whose centre is 3.5.
    const int first = std::max(0, static_cast<int>(std::ceil(top - 0.5)));
    const int last = std::min(bitmap_.height - 1, static_cast<int>(std::floor(bottom - 0.5)));
    // The edges a row crosses, kept as the rows go down: those begun above it and not yet
    // ended (a page's texts have thousands of edges, each spanning a few rows).
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::size_t next = 0;
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    for (int y = first; y <= last; ++y) {
      const double cy = y + 0.5;
      while (next < edges.size() && edges[next].y0 <= cy) active.push_back(&edges[next++]);
      std::erase_if(active, [cy](const Edge* e) { return cy >= e->y1; });
      crossings.clear();
      for (const Edge* e : active) {
        // Where the edge crosses the row's centre line, by linear interpolation between its ends.
        crossings.emplace_back(e->x0 + (cy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      // Sorted left to right, the winding is summed crossing by crossing. The gap to the next
      // crossing is filled while the sum is non-zero, so a reversed inner contour brings it back
      // to zero and leaves a hole.
      for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
        winding += crossings[k].second;
        if (winding != 0) span(y, crossings[k].first, crossings[k + 1].first);
      }
    }
  }

  // Moves the bitmap out, so a canvas yields one image.
  Bitmap take() { return std::move(bitmap_); }

 private:
  // Pixels of row y whose centres lie in [from, to).
  void span(int y, double from, double to) {
    // A pixel x is filled when its centre x + 0.5 lies in [from, to). From 2.3 to 5.5 this fills
    // pixels 2 to 4, because 5.5 itself is excluded. Both ends are clamped to the row.
    const int x0 = std::max(0, static_cast<int>(std::ceil(from - 0.5)));
    const int x1 = std::min(bitmap_.width - 1, static_cast<int>(std::ceil(to - 0.5)) - 1);
    auto* row = bitmap_.bits.data() +
                static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap_.stride);
    for (int x = x0; x <= x1; ++x)
      row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80U >> (x % 8)));
  }

  Bitmap bitmap_;
};

class SheetPainter {
 public:
  // scale_ is pixels per mm, and the canvas is the sheet rounded to whole pixels. A 364 × 257 mm
  // sheet at 400 dpi is 5732 × 4047 pixels. The painter keeps a reference to sheet, so the sheet
  // must outlive it.
  SheetPainter(const Sheet& sheet, Fonts& fonts, int dpi)
      : sheet_(sheet),
        fonts_(fonts),
        scale_(dpi / 25.4),
        canvas_(static_cast<int>(std::floor(sheet.width * dpi / 25.4 + 0.5)),
                static_cast<int>(std::floor(sheet.height * dpi / 25.4 + 0.5))) {}

  // Every mark only sets bits, so the order of the three lists does not change the image. paint
  // can be called only once, since take empties the canvas.
  Bitmap paint() {
    for (const Stroke& s : sheet_.strokes) stroke(s);
    for (const Circle& c : sheet_.circles) circle(c);
    for (const Text& t : sheet_.texts) text(t);
    return canvas_.take();
  }

 private:
  // A line's width in whole pixels, never less than one: 0.2 mm at 400 dpi is 3.
  double pixels(double width_mm) const { return std::max(1.0, std::round(width_mm * scale_)); }

  // The ends are in mm and w is in pixels. The line becomes a rectangle of width w with square
  // ends. A point of zero length becomes a w-square, so a dot is still drawn.
  void segment(Pos a, Pos b, double w) {
    const double ax = a.x * scale_, ay = a.y * scale_, bx = b.x * scale_, by = b.y * scale_;
    double dx = bx - ax, dy = by - ay;
    const double len = std::hypot(dx, dy);
    const double h = w / 2;
    if (len == 0) {
      canvas_.fill({{{ax - h, ay - h}, {ax + h, ay - h}, {ax + h, ay + h}, {ax - h, ay + h}}});
      return;
    }
    dx /= len;
    dy /= len;
    // Square ends half a width beyond each point, so corners close.
    const double sx = ax - dx * h, sy = ay - dy * h, ex = bx + dx * h, ey = by + dy * h;
    const double nx = -dy * h, ny = dx * h;
    canvas_.fill(
        {{{sx + nx, sy + ny}, {ex + nx, ey + ny}, {ex - nx, ey - ny}, {sx - nx, sy - ny}}});
  }

  void stroke(const Stroke& s) {
    // Width is capped at kMaxLineWidth before rounding to pixels, as the PDF caps it before
    // converting to points.
    const double w = pixels(std::min(s.width, kMaxLineWidth));
    std::vector<Pos> points = s.points;
    // A closed stroke repeats its first point, so the closing side is drawn and dashed like the
    // others.
    if (s.closed && !points.empty()) points.push_back(points.front());
    const std::vector<double> dashes = dash_lengths(s.dash);
    if (dashes.empty()) {
      for (std::size_t i = 0; i + 1 < points.size(); ++i) segment(points[i], points[i + 1], w);
      return;
    }
    // Dashes run on along the whole line.
    std::size_t k = 0;
    // k, left and on carry over from one side to the next, so the pattern continues around
    // corners. For a chain line whose first side is 3 mm long, 3 mm of the 4 mm dash fall on that
    // side and the last 1 mm on the next.
    double left = dashes[0];
    bool on = true;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const Pos a = points[i], b = points[i + 1];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      double t = 0;
      while (t < len) {
        const double step = std::min(left, len - t);
        if (on && len > 0) {
          segment(Pos{a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len},
                  Pos{a.x + (b.x - a.x) * (t + step) / len, a.y + (b.y - a.y) * (t + step) / len},
                  w);
        }
        t += step;
        left -= step;
        // The tolerance absorbs rounding, so a dash ending exactly at a vertex still switches to
        // the next length.
        if (left <= 1e-9) {
          k = (k + 1) % dashes.size();
          left = dashes[k];
          on = !on;
        }
      }
    }
  }

  // A polygon in pixels with at least 16 vertices, more for larger radii (2 per pixel of radius).
  // reverse walks it the other way, giving it the opposite winding.
  static Contour disc(double cx, double cy, double r, bool reverse) {
    Contour c;
    const int n = std::max(16, static_cast<int>(r * 2));
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * (reverse ? n - i : i) / n;
      c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return c;
  }

  void circle(const Circle& c) {
    const double cx = c.centre.x * scale_, cy = c.centre.y * scale_;
    const double r = c.radius * scale_;
    if (c.filled) {
      // A filled dot keeps a radius of at least 0.7 pixels so it still shows at low resolutions.
      canvas_.fill({disc(cx, cy, std::max(r, 0.7), false)});
      return;
    }
    const double w = pixels(std::min(c.width, kMaxLineWidth));
    // An outline is a ring: an outer disc and a reversed inner one, which the non-zero rule leaves
    // hollow. Its width is the pixel-rounded line width, and the inner radius is never negative.
    canvas_.fill({disc(cx, cy, r + w / 2, false), disc(cx, cy, std::max(0.0, r - w / 2), true)});
  }

  void text(const Text& t) {
    const Pos start = baseline_start(t, kDescent);
    const double r = t.angle * std::numbers::pi / 180;
    // On a page whose y axis points down, a counter-clockwise turn makes the y part negative.
    // These are the same directions place() uses for the box's corners.
    const double ux = std::cos(r), uy = -std::sin(r);  // along the baseline, on the page
    const double vx = std::sin(r), vy = std::cos(r);   // down from it
    for (const Run& run : runs_of(t, fonts_)) {
      // Only possible when no font loaded, which unusable_text has already refused.
      if (run.font < 0) continue;
      const pdf::Font& font = fonts_.font(run.font);
      const double natural = font_width(font, run.text, t.size);
      // Makes each run exactly fill its fixed-pitch cells: a natural width of 3.0 mm in cells of
      // 3.75 mm gives 1.25. Only the direction along the baseline is stretched.
      const double stretch = natural > 0 ? run.width / natural : 1;
      const double em = t.size / font.units_per_em();  // mm per font unit
      double pen = run.offset;                         // mm along the baseline
      for (std::size_t i = 0; i < run.text.size();) {
        const std::uint32_t g = font.glyph(utf8::next(run.text, i));
        std::vector<Contour> contours;
        // em * scale_ is pixels per font unit, so 0.25 / (em * scale_) is a quarter pixel
        // expressed in font units.
        for (const auto& outline : font.outline(g, 0.25 / (em * scale_))) {
          Contour c;
          for (const auto& p : outline) {
            // Font outlines have y up. Since v points down from the baseline, height is subtracted
            // along v.
            const double along = pen + p[0] * em * stretch, up = p[1] * em;
            const double x = start.x + ux * along - vx * up, y = start.y + uy * along - vy * up;
            c.push_back({x * scale_, y * scale_});
          }
          contours.push_back(std::move(c));
        }
        // Each glyph is filled on its own, so one glyph's winding never cancels another's where
        // they overlap.
        canvas_.fill(contours);
        pen += font.advance(g) * em * stretch;
      }
    }
  }

  const Sheet& sheet_;
  Fonts& fonts_;
  double scale_;  // pixels per mm
  Canvas canvas_;
};

// ---- TIFF in memory -------------------------------------------------------------------------

struct Memory {
  // The whole TIFF as written so far. at is the cursor that libtiff's read, write and seek calls
  // move.
  std::string bytes;
  std::size_t at = 0;
};

tmsize_t memory_read(thandle_t h, void* buffer, tmsize_t size) {
  auto* m = static_cast<Memory*>(h);
  // Reads no more than the bytes left after the cursor, and nothing when the cursor lies past the
  // end.
  const std::size_t n =
      std::min(static_cast<std::size_t>(size), m->bytes.size() - std::min(m->at, m->bytes.size()));
  if (n > 0) std::memcpy(buffer, m->bytes.data() + m->at, n);
  m->at += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t memory_write(thandle_t h, void* buffer, tmsize_t size) {
  auto* m = static_cast<Memory*>(h);
  const auto n = static_cast<std::size_t>(size);
  // Grows the buffer to fit; a gap left by seeking past the end is filled with zero bytes.
  if (m->at + n > m->bytes.size()) m->bytes.resize(m->at + n);
  std::memcpy(m->bytes.data() + m->at, buffer, n);
  m->at += n;
  return size;
}
toff_t memory_seek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<Memory*>(h);
  std::size_t base = 0;
  if (whence == SEEK_CUR) base = m->at;
  if (whence == SEEK_END) base = m->bytes.size();
  m->at = base + static_cast<std::size_t>(offset);
  return static_cast<toff_t>(m->at);
}
int memory_close(thandle_t) { return 0; }
toff_t memory_size(thandle_t h) {
  return static_cast<toff_t>(static_cast<Memory*>(h)->bytes.size());
}
// Returns 0, offering no memory mapping.
int memory_map(thandle_t, void**, toff_t*) { return 0; }
void memory_unmap(thandle_t, void*, toff_t) {}

// Why the sheets cannot be set in the system's fonts: no font at all, or a character that no
// font has (it would show as an empty box on a drawing that is filed); nothing when they can.
std::optional<std::string> unusable_text(const std::vector<const Sheet*>& sheets, Fonts& fonts) {
  // font_for returns -1 only when no font could be loaded at all, so any character would serve for
  // this check.
  if (fonts.font_for(U'図') < 0) {
    return "図面の文字に使えるフォントがありません（「" + std::string(kDrawingFace) +
           "」とその代わりになるもの）";
  }
  // Each code point below 0x10000 is looked up once across all sheets; characters above that range
  // are looked up every time they appear.
  std::vector<bool> checked(0x10000, false);
  for (const Sheet* sheet : sheets) {
    for (const Text& t : sheet->texts) {
      for (std::size_t i = 0; i < t.text.size();) {
        const char32_t c = utf8::next(t.text, i);
        if (c < 0x10000) {
          if (checked[c]) continue;
          checked[c] = true;
        }
        // Both spaces are let through without needing a glyph. any_has may read further font
        // files. The first missing character is reported with its code, formatted as at least four
        // hex digits.
        if (c == U' ' || c == U'\u3000' || fonts.any_has(c)) continue;
        std::string shown;
        utf8::append(shown, c);
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        return "文字「" + shown + "」(" + code + ") を持つフォントがありません";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

Raster rasterise(const Sheet& sheet, FontFinder& finder, int dpi) {
  Fonts fonts(finder);
  // The fonts are loaded afresh for each call. On failure, the raster carries no bitmap, only the
  // reason.
  if (auto why = unusable_text({&sheet}, fonts)) return Raster{std::nullopt, std::move(*why)};
  SheetPainter painter(sheet, fonts, dpi);
  return Raster{painter.paint(), {}};
}

std::optional<std::string> write_tiff(const std::vector<Sheet>& sheets, const std::string& path,
                                      FontFinder& finder, file_io::Existing existing, int dpi) {
  file_io::OutputFile file;
  // The existing-file policy is applied on open, and nothing reaches the path until commit.
  if (const auto error = file.open(path, existing)) return file_io::write_failure(path, *error);
  if (auto failed = write_tiff_into(sheets, file, path, finder, dpi)) return failed;
  if (const auto error = file.commit()) return file_io::write_failure(path, *error);
  return std::nullopt;
}

std::optional<std::string> write_tiff_into(const std::vector<Sheet>& sheets,
                                           file_io::OutputFile& file, const std::string& path,
                                           FontFinder& finder, int dpi) {
  // Discards the output before returning, so a failed write leaves no partial file.
  const auto fail = [&](std::string message) {
    file.discard();
    return std::optional<std::string>(std::move(message));
  };
  Fonts fonts(finder);
  std::vector<const Sheet*> all;
  for (const Sheet& sheet : sheets) all.push_back(&sheet);
  if (const auto why = unusable_text(all, fonts)) return fail(file_io::write_failure(path, *why));
  Memory memory;
  // Silences libtiff's warnings; this handler is a process-wide setting in libtiff.
  TIFFSetWarningHandler(nullptr);
  // The TIFF is built in memory and handed to the file only once it is complete.
  TIFF* tiff = TIFFClientOpen("drawing", "w", &memory, memory_read, memory_write, memory_seek,
                              memory_close, memory_size, memory_map, memory_unmap);
  if (tiff == nullptr) return fail(file_io::write_failure(path, "TIFF を作れませんでした"));
  bool ok = true;
  // TIFFTAG_PAGENUMBER holds 16-bit values, so the page count is kept within that range.
  const auto pages = static_cast<std::uint16_t>(std::min<std::size_t>(sheets.size(), 65535));
  for (std::uint16_t page = 0; page < pages && ok; ++page) {
    SheetPainter painter(sheets[page], fonts, dpi);
    const Bitmap bitmap = painter.paint();
    // Each directory is marked as a page only when the file holds more than one.
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, pages > 1 ? FILETYPE_PAGE : 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(bitmap.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(bitmap.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    // CCITT Group 4, a bilevel compression that relies on the one bit per sample set above.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // One bits are black, as the image was drawn.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole page is written as a single strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(bitmap.height));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<double>(dpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<double>(dpi));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (pages > 1) TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
    TIFFSetField(tiff, TIFFTAG_SOFTWARE, "Kelvara");
    // Each row is copied out of the const bitmap because TIFFWriteScanline takes a buffer it may
    // write to.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.stride));
    for (int y = 0; y < bitmap.height && ok; ++y) {
      std::memcpy(row.data(), bitmap.bits.data() + static_cast<std::size_t>(y) * row.size(),
                  row.size());
      ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    // Closes this page's directory; the next TIFFSetField calls describe a new page.
    ok = ok && TIFFWriteDirectory(tiff) == 1;
  }
  // Closing flushes the last directory into memory, so the bytes are complete only after this
  // call, whether or not the pages succeeded.
  TIFFClose(tiff);
  if (!ok) return fail(file_io::write_failure(path, "TIFF を作れませんでした"));
  // A failed write is told by the commit.
  file.write(memory.bytes);
  return std::nullopt;
}

std::optional<std::string> write_pdf(const std::vector<Sheet>& sheets, const std::string& path,
                                     FontFinder& finder, file_io::Existing existing) {
  file_io::OutputFile file;
  if (const auto error = file.open(path, existing)) return file_io::write_failure(path, *error);
  if (auto failed = write_pdf_into(sheets, file, path, finder)) return failed;
  if (const auto error = file.commit()) return file_io::write_failure(path, *error);
  return std::nullopt;
}

std::optional<std::string> write_pdf_into(const std::vector<Sheet>& sheets,
                                          file_io::OutputFile& file, const std::string& path,
                                          FontFinder& finder) {
  Fonts fonts(finder);
  std::vector<const Sheet*> all;
  for (const Sheet& sheet : sheets) all.push_back(&sheet);
  if (const auto why = unusable_text(all, fonts)) {
    file.discard();
    return file_io::write_failure(path, *why);
  }
  bool refused = false;
  // The document hands its bytes to the file as it goes. refused records that the file turned a
  // write down, so that failure is left for the commit to report.
  pdf::Document document([&](std::string_view bytes) {
    if (file.write(bytes)) return true;
    refused = true;
    return false;
  });
  // Each font is added to the document at most once, when a run first uses it, from a fresh copy
  // of its file.
  std::vector<int> numbers;  // the document's font for each of ours, -1 not yet added
  const auto document_font = [&](int k) {
    if (static_cast<std::size_t>(k) >= numbers.size())
      numbers.resize(static_cast<std::size_t>(k) + 1, -1);
    int& n = numbers[static_cast<std::size_t>(k)];
    if (n < 0) {
      auto font = fonts.copy(k);
      if (!font) return -1;
      n = document.add_font(std::move(*font));
    }
    return n;
  };
  const auto pt = [](Pos p) {
    return pdf::Document::Point{p.x * kPointsPerMm, p.y * kPointsPerMm};
  };
  for (const Sheet& sheet : sheets) {
    // Page size in points, taken from each sheet, so portrait and landscape sheets can share one
    // file.
    document.begin_page(sheet.width * kPointsPerMm, sheet.height * kPointsPerMm);
    for (const Stroke& s : sheet.strokes) {
      std::vector<pdf::Document::Point> points;
      for (const Pos& p : s.points) points.push_back(pt(p));
      std::vector<double> dashes = dash_lengths(s.dash);
      // Dash lengths and width are converted to points, with the width capped as in the raster.
      for (double& d : dashes) d *= kPointsPerMm;
      document.line(points, s.closed, std::min(s.width, kMaxLineWidth) * kPointsPerMm, dashes);
    }
    for (const Circle& c : sheet.circles) {
      document.circle(pt(c.centre), c.radius * kPointsPerMm, c.filled,
                      std::min(c.width, kMaxLineWidth) * kPointsPerMm);
    }
    for (const Text& t : sheet.texts) {
      const Pos start = baseline_start(t, kDescent);
      const double r = t.angle * std::numbers::pi / 180;
      for (const Run& run : runs_of(t, fonts)) {
        if (run.font < 0) continue;
        const double natural = font_width(fonts.font(run.font), run.text, t.size);
        const double stretch = natural > 0 ? run.width / natural : 1;
        // The run's start lies along the turned baseline, its offset away from the text's baseline
        // start, in mm.
        const Pos at{start.x + std::cos(r) * run.offset, start.y - std::sin(r) * run.offset};
        const int number = document_font(run.font);
        // The document is not finished here; the discarded file holds only what was written so
        // far.
        if (number < 0) {
          file.discard();
          return file_io::write_failure(path, "フォントをもう一度読めませんでした");
        }
        document.text(number, t.size * kPointsPerMm, at.x * kPointsPerMm, at.y * kPointsPerMm,
                      run.text, t.angle, stretch);
      }
    }
    document.end_page();
  }
  // A false result caused by a refused write is not reported here.
  if (!document.finish() && !refused) {
    file.discard();
    return file_io::write_failure(path, "PDF を最後まで作れませんでした");
  }
  // A refused write is told by the commit.
  return std::nullopt;
}

}  // namespace kelvara::drawing
