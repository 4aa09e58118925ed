#include "pdf/document.h"

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "platform/utf8.h"

namespace kelvara::pdf {
namespace {

// Objects every document has, at fixed numbers.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kResources = 3;  // one set for every page: the fonts
constexpr int kInfo = 4;
constexpr int kFirstFree = 5;

// The sink gets the bytes in pieces of about this size.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// A number in the fewest characters, to a thousandth.
void put_number(std::string& out, double value) {
  char buffer[32];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  if (error != std::errc()) {
    out += '0';
    return;
  }
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  out += text == "-0" ? "0" : text;
}

void put_hex4(std::string& out, std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[value >> shift & 0xF];
}

}  // namespace

// One compressor for every stream of the document. A page is a kilobyte or two of text
// operators: libdeflate compresses such short streams several times faster than zlib, whose
// cost for each stream (setting up, then building the code tables of a block) outweighs the
// compression itself.
class Document::Compressor {
 public:
  Compressor() : compressor_(libdeflate_alloc_compressor(kLevel)) {}
  ~Compressor() { libdeflate_free_compressor(compressor_); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // The data in the zlib format of a FlateDecode stream; nothing when there was no memory.
  std::optional<std::string> operator()(std::string_view data) {
    if (compressor_ == nullptr) return std::nullopt;
    std::string out(libdeflate_zlib_compress_bound(compressor_, data.size()), '\0');
    const std::size_t size =
        libdeflate_zlib_compress(compressor_, data.data(), data.size(), out.data(), out.size());
    if (size == 0) return std::nullopt;
    out.resize(size);
    return out;
  }

 private:
  // The fastest level already shrinks a report's pages about fivefold.
  static constexpr int kLevel = 1;
  libdeflate_compressor* compressor_;
};

struct Document::FontState {
  Font font;
  // The code of each character: a TrueType font numbers the characters in the order they come
  // (0 stays the missing glyph's code), a CFF font takes the glyph number.
  std::vector<std::uint16_t> code_of_bmp;
  std::unordered_map<char32_t, std::uint16_t> code_of_other;
  std::vector<char32_t> character;   // by code: what the code copies out as (0: nothing)
  std::vector<std::uint32_t> glyph;  // by code: the font's glyph
  int object = 0;                    // the font's object, once written
  bool drawn = false;                // some text was written in the font

  explicit FontState(Font f) : font(std::move(f)), code_of_bmp(0x10000, 0) {
    if (font.outlines() == Outlines::kCff) {
      character.assign(font.glyph_count(), 0);
      glyph.resize(font.glyph_count());
      for (std::size_t g = 0; g < glyph.size(); ++g) glyph[g] = static_cast<std::uint32_t>(g);
    } else {
      character.assign(1, 0);
      glyph.assign(1, 0);
    }
  }

  bool used() const { return drawn; }

  std::uint16_t code(char32_t c) {
    drawn = true;
    std::uint16_t* slot = nullptr;
    if (c < 0x10000) {
      slot = &code_of_bmp[c];
    } else {
      slot = &code_of_other[c];
    }
    if (*slot != 0) return *slot;
    const std::uint32_t g = font.glyph(c);
    if (font.outlines() == Outlines::kCff) {
      if (g == 0 || g > 0xFFFF) return 0;
      if (character[g] == 0) character[g] = c;
      *slot = static_cast<std::uint16_t>(g);
    } else {
      if (character.size() > 0xFFFF) return 0;  // more characters than codes: the box
      *slot = static_cast<std::uint16_t>(character.size());
      character.push_back(c);
      glyph.push_back(g);
    }
    return *slot;
  }
};

// The header; the second line's bytes above 127 mark the file as binary for programs that look.
Document::Document(Sink sink)
    : sink_(std::move(sink)),
      compressor_(std::make_unique<Compressor>()),
      out_("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"),
      offsets_(kFirstFree, 0) {}

Document::~Document() = default;

int Document::add_font(Font font) {
  fonts_.push_back(std::make_unique<FontState>(std::move(font)));
  return static_cast<int>(fonts_.size()) - 1;
}

const Font& Document::font(int number) const {
  return fonts_.at(static_cast<std::size_t>(number))->font;
}

int Document::new_object() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size()) - 1;
}

void Document::begin_object(int number) {
  offsets_[static_cast<std::size_t>(number)] = written_ + out_.size();
  out_ += std::to_string(number);
  out_ += " 0 obj\n";
}

void Document::write_stream(int number, std::string_view data, std::string_view dictionary) {
  const std::optional<std::string> packed = (*compressor_)(data);
  if (!packed) {
    failed_ = true;  // no memory for the compressor
    return;
  }
  begin_object(number);
  out_ += "<< /Length ";
  out_ += std::to_string(packed->size());
  out_ += " /Filter /FlateDecode";
  out_ += dictionary;
  out_ += " >>\nstream\n";
  out_ += *packed;
  out_ += "\nendstream\nendobj\n";
  flush(false);
}

void Document::flush(bool all) {
  if (failed_) {
    out_.clear();
    return;
  }
  if (out_.empty() || (!all && out_.size() < kFlushBytes)) return;
  if (!sink_(out_)) failed_ = true;
  written_ += out_.size();
  out_.clear();
}

void Document::begin_page(double width, double height) {
  end_page();
  page_open_ = true;
  page_width_ = width;
  page_height_ = height;
  current_font_ = -1;
  in_text_ = false;
  line_width_ = -1;
  dashes_.clear();
  content_.clear();
}

void Document::begin_text() {
  if (in_text_) return;
  content_ += "BT\n";
  in_text_ = true;
}

void Document::end_text() {
  if (!in_text_) return;
  content_ += "ET\n";
  in_text_ = false;
}

void Document::set_line(double width, const std::vector<double>& dashes) {
  if (width != line_width_) {
    put_number(content_, width);
    content_ += " w\n";
    line_width_ = width;
  }
  if (dashes != dashes_) {
    content_ += '[';
    for (std::size_t i = 0; i < dashes.size(); ++i) {
      if (i > 0) content_ += ' ';
      put_number(content_, dashes[i]);
    }
    content_ += "] 0 d\n";
    dashes_ = dashes;
  }
}

void Document::line(const std::vector<Point>& points, bool closed, double width,
                    const std::vector<double>& dashes) {
  if (failed_ || points.size() < 2) return;
  if (!page_open_) begin_page(595.276, 841.89);
  end_text();
  set_line(width, dashes);
  for (std::size_t i = 0; i < points.size(); ++i) {
    put_number(content_, points[i].x);
    content_ += ' ';
    put_number(content_, page_height_ - points[i].y);
    content_ += i == 0 ? " m\n" : " l\n";
  }
  content_ += closed ? "s\n" : "S\n";
}

void Document::circle(Point centre, double radius, bool filled, double width) {
  if (failed_ || !(radius > 0)) return;
  if (!page_open_) begin_page(595.276, 841.89);
  end_text();
  if (!filled) set_line(width, {});
  // Four cubic curves, each a quarter of the circle.
  constexpr double kKappa = 0.5522847498;
  const double cx = centre.x, cy = page_height_ - centre.y, r = radius, k = radius * kKappa;
  const auto put = [&](std::initializer_list<double> values, const char* op) {
    for (const double v : values) {
      put_number(content_, v);
      content_ += ' ';
    }
    content_ += op;
    content_ += '\n';
  };
  put({cx + r, cy}, "m");
  put({cx + r, cy + k, cx + k, cy + r, cx, cy + r}, "c");
  put({cx - k, cy + r, cx - r, cy + k, cx - r, cy}, "c");
  put({cx - r, cy - k, cx - k, cy - r, cx, cy - r}, "c");
  put({cx + k, cy - r, cx + r, cy - k, cx + r, cy}, "c");
  content_ += filled ? "f\n" : "s\n";
}

void Document::text(int font, double size, double x, double y, std::string_view utf8) {
  text(font, size, x, y, utf8, 0, 1);
}

void Document::text(int font, double size, double x, double y, std::string_view utf8, double angle,
                    double stretch) {
  if (failed_ || font < 0 || static_cast<std::size_t>(font) >= fonts_.size() || utf8.empty()) {
    return;
  }
  if (!page_open_) begin_page(595.276, 841.89);  // A4
  begin_text();
  if (font != current_font_ || size != current_size_) {
    current_font_ = font;
    current_size_ = size;
    content_ += "/F";
    content_ += std::to_string(font);
    content_ += ' ';
    put_number(content_, size);
    content_ += " Tf\n";
  }
  if (angle == 0 && stretch == 1) {
    content_ += "1 0 0 1 ";
  } else {
    // The text matrix stretches along the baseline, then turns.
    const double r = angle * std::numbers::pi / 180;
    for (const double v :
         {stretch * std::cos(r), stretch * std::sin(r), -std::sin(r), std::cos(r)}) {
      put_number(content_, std::fabs(v) < 5e-4 ? 0.0 : v);
      content_ += ' ';
    }
  }
  put_number(content_, x);
  content_ += ' ';
  put_number(content_, page_height_ - y);
  content_ += " Tm(";
  FontState& state = *fonts_[static_cast<std::size_t>(font)];
  for (std::size_t i = 0; i < utf8.size();) {
    const std::uint16_t code = state.code(utf8::next(utf8, i));
    // The code as two bytes of a literal string; the bytes that end the string or would be
    // read as a line end are escaped.
    for (const auto byte : {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}) {
      switch (byte) {
        case '(':
          content_ += "\\(";
          break;
        case ')':
          content_ += "\\)";
          break;
        case '\\':
          content_ += "\\\\";
          break;
        case '\r':
          content_ += "\\r";
          break;
        default:
          content_ += byte;
      }
    }
  }
  content_ += ")Tj\n";
}

void Document::end_page() {
  if (!page_open_) return;
  page_open_ = false;
  end_text();
  const int contents = new_object();
  write_stream(contents, content_);
  const int page = new_object();
  begin_object(page);
  out_ += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
  put_number(out_, page_width_);
  out_ += ' ';
  put_number(out_, page_height_);
  out_ += "] /Resources 3 0 R /Contents ";
  out_ += std::to_string(contents);
  out_ += " 0 R >>\nendobj\n";
  pages_.push_back(page);
  content_.clear();
  flush(false);
}

void Document::write_font(FontState& state) {
  const Font& font = state.font;
  const double scale = 1000.0 / font.units_per_em();
  const bool cff = font.outlines() == Outlines::kCff;

  // The codes the text used, with their glyphs.
  std::vector<std::uint16_t> codes;
  std::vector<std::uint32_t> glyphs;
  for (std::size_t code = 1; code < state.character.size(); ++code) {
    if (state.character[code] == 0) continue;
    codes.push_back(static_cast<std::uint16_t>(code));
    glyphs.push_back(state.glyph[code]);
  }
  const std::optional<FontSubset> subset = font.subset(glyphs);
  if (!subset) {
    failed_ = true;  // the document would lack the font: it is not complete
    return;
  }

  // A subset's name starts with six capital letters of its own, here drawn from its glyphs.
  std::uint32_t hash = 2166136261U;
  for (const std::uint32_t g : glyphs) hash = (hash ^ g) * 16777619U;
  std::string name;
  for (int i = 0; i < 6; ++i, hash /= 26) name += static_cast<char>('A' + hash % 26);
  name += '+';
  name += font.postscript_name();

  const int program = new_object();
  if (cff) {
    // The whole OpenType program (its CFF outlines inside): a reader takes the codes for its
    // glyph numbers.
    write_stream(program, subset->program, " /Subtype /OpenType");
    needs_version_16_ = true;
  } else {
    write_stream(program, subset->program, " /Length1 " + std::to_string(subset->program.size()));
  }

  // The character of each code, for searching and copying the text.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (std::size_t from = 0; from < codes.size(); from += 100) {
    const std::size_t to = std::min(codes.size(), from + 100);
    cmap += std::to_string(to - from) + " beginbfchar\n";
    for (std::size_t k = from; k < to; ++k) {
      cmap += '<';
      put_hex4(cmap, codes[k]);
      cmap += "> <";
      const char32_t c = state.character[codes[k]];
      if (c < 0x10000) {
        put_hex4(cmap, c);
      } else {  // a surrogate pair
        put_hex4(cmap, 0xD800 + ((c - 0x10000) >> 10));
        put_hex4(cmap, 0xDC00 + ((c - 0x10000) & 0x3FF));
      }
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  const int to_unicode = new_object();
  write_stream(to_unicode, cmap);

  // A TrueType font's codes lead to the subset's glyphs through a table of two bytes a code.
  int code_to_glyph = 0;
  if (!cff) {
    std::string table(state.character.size() * 2, '\0');
    for (std::size_t code = 1; code < state.character.size(); ++code) {
      const auto found = subset->glyph.find(state.glyph[code]);
      const std::uint32_t g = found == subset->glyph.end() ? 0 : found->second;
      table[code * 2] = static_cast<char>(g >> 8 & 0xFF);
      table[code * 2 + 1] = static_cast<char>(g & 0xFF);
    }
    code_to_glyph = new_object();
    write_stream(code_to_glyph, table);
  }

  const int descriptor = new_object();
  begin_object(descriptor);
  out_ += "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) out_ += ' ';
    put_number(out_, font.bounding_box()[i] * scale);
  }
  out_ += "] /ItalicAngle 0 /Ascent ";
  put_number(out_, font.ascent() * scale);
  out_ += " /Descent ";
  put_number(out_, font.descent() * scale);
  out_ += " /CapHeight ";
  put_number(out_, font.ascent() * scale);
  out_ += std::string(" /StemV 80 ") + (cff ? "/FontFile3 " : "/FontFile2 ") +
          std::to_string(program) + " 0 R >>\nendobj\n";

  // Advances of the used codes, in thousandths of the font size, a run of neighbouring codes
  // at a time.
  const int descendant = new_object();
  begin_object(descendant);
  out_ += std::string("<< /Type /Font /Subtype ") + (cff ? "/CIDFontType0" : "/CIDFontType2") +
          " /BaseFont /" + name +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
          " /FontDescriptor " +
          std::to_string(descriptor) + " 0 R";
  if (!cff) out_ += " /CIDToGIDMap " + std::to_string(code_to_glyph) + " 0 R";
  out_ += " /W [";
  for (std::size_t k = 0; k < codes.size();) {
    out_ += std::to_string(codes[k]) + " [";
    for (bool first = true; k < codes.size(); first = false) {
      if (!first) out_ += ' ';
      put_number(out_, font.advance(state.glyph[codes[k]]) * scale);
      ++k;
      if (k < codes.size() && codes[k] != codes[k - 1] + 1) break;
    }
    out_ += "] ";
  }
  out_ += "] >>\nendobj\n";

  state.object = new_object();
  begin_object(state.object);
  out_ += "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
          " /Encoding /Identity-H /DescendantFonts [" + std::to_string(descendant) +
          " 0 R] /ToUnicode " + std::to_string(to_unicode) + " 0 R >>\nendobj\n";
}

bool Document::finish() {
  if (finished_) return !failed_;
  finished_ = true;
  end_page();

  std::string resources = "<< /Font << ";
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    FontState& state = *fonts_[i];
    if (!state.used()) continue;
    write_font(state);
    if (failed_) break;
    resources += "/F" + std::to_string(i) + ' ' + std::to_string(state.object) + " 0 R ";
  }
  resources += ">> >>";
  begin_object(kResources);
  out_ += resources + "\nendobj\n";

  begin_object(kPageTree);
  out_ += "<< /Type /Pages /Count " + std::to_string(pages_.size()) + " /Kids [";
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    out_ += i % 10 == 0 ? '\n' : ' ';
    out_ += std::to_string(pages_[i]);
    out_ += " 0 R";
  }
  out_ += "\n] >>\nendobj\n";
  begin_object(kCatalog);
  // OpenType font programs came in with version 1.6 of the format.
  out_ += std::string("<< /Type /Catalog /Pages 2 0 R") +
          (needs_version_16_ ? " /Version /1.6" : "") + " >>\nendobj\n";
  begin_object(kInfo);
  out_ += "<< /Producer (Kelvara) >>\nendobj\n";

  // The cross-reference table: twenty bytes for every object.
  const std::uint64_t xref = written_ + out_.size();
  out_ += "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
  for (std::size_t i = 1; i < offsets_.size(); ++i) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(offsets_[i]));
    out_ += entry;
  }
  out_ += "trailer\n<< /Size " + std::to_string(offsets_.size()) +
          " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  flush(true);
  return !failed_;
}

}  // namespace kelvara::pdf
