#include "pdf/font.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kelvara::pdf {
namespace {

// Font tables are big-endian; a read beyond a table's end gives zeros.
std::uint32_t u8(std::string_view t, std::size_t at) {
  return at < t.size() ? static_cast<unsigned char>(t[at]) : 0U;
}
std::uint32_t u16(std::string_view t, std::size_t at) { return u8(t, at) << 8 | u8(t, at + 1); }
int s16(std::string_view t, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(t, at)));
}

template <typename T, void (*Destroy)(T*)>
struct Deleter {
  void operator()(T* p) const { Destroy(p); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, Deleter<hb_blob_t, hb_blob_destroy>>;
using FacePtr = std::unique_ptr<hb_face_t, Deleter<hb_face_t, hb_face_destroy>>;
using FontPtr = std::unique_ptr<hb_font_t, Deleter<hb_font_t, hb_font_destroy>>;
using SetPtr = std::unique_ptr<hb_set_t, Deleter<hb_set_t, hb_set_destroy>>;
using InputPtr =
    std::unique_ptr<hb_subset_input_t, Deleter<hb_subset_input_t, hb_subset_input_destroy>>;
using PlanPtr =
    std::unique_ptr<hb_subset_plan_t, Deleter<hb_subset_plan_t, hb_subset_plan_destroy>>;

// A table of the face as bytes (empty when the face has none).
std::string table(hb_face_t* face, const char tag[5]) {
  const BlobPtr blob(hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3])));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  return length == 0 ? std::string() : std::string(data, length);
}

// The PostScript name, kept to the characters a PDF name takes without escapes.
std::string name_for_postscript(hb_face_t* face) {
  char buffer[128];
  unsigned size = sizeof buffer;
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buffer);
  std::string kept;
  for (unsigned i = 0; i < size && buffer[i] != '\0'; ++i) {
    const char c = buffer[i];
    if (c > ' ' && c < 127 && std::string_view("()<>[]{}/%#").find(c) == std::string::npos) {
      kept += c;
    }
  }
  return kept.empty() ? "Font" : kept;
}

}  // namespace

// The bytes of the font file stay with the face that reads them.
struct Font::Face {
  std::string bytes;
  FacePtr face;
  FontPtr font;  // at a scale of font units, for outlines
};

namespace {

// Collects a glyph's outline from HarfBuzz's drawing calls, flattening each curve into
// straight pieces no further than the tolerance from it.
struct OutlineSink {
  std::vector<Font::Contour> contours;
  double tolerance = 1;

  void move_to(double x, double y) { contours.push_back({{x, y}}); }
  void line_to(double x, double y) {
    if (contours.empty()) contours.push_back({});
    contours.back().push_back({x, y});
  }
  // Pieces for a curve whose control polygon departs from its chord by at most `bend`.
  int pieces(double bend) const {
    const double n = std::ceil(std::sqrt(std::max(bend, 0.0) / (4 * tolerance)));
    return static_cast<int>(std::clamp(n, 1.0, 64.0));
  }
  void cubic_to(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                double y3) {
    const double bend = std::max(std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2),
                                 std::hypot(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3)) *
                        3;
    const int n = pieces(bend);
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1 - t;
      line_to(u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
              u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3);
    }
  }
};

void sink_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  static_cast<OutlineSink*>(data)->move_to(x, y);
}
void sink_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  static_cast<OutlineSink*>(data)->line_to(x, y);
}
void sink_quadratic(hb_draw_funcs_t*, void* data, hb_draw_state_t* st, float cx, float cy, float x,
                    float y, void*) {
  // A quadratic curve as the cubic of the same shape.
  const double x0 = st->current_x, y0 = st->current_y;
  static_cast<OutlineSink*>(data)->cubic_to(x0, y0, x0 + 2.0 / 3 * (cx - x0),
                                            y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                                            y + 2.0 / 3 * (cy - y), x, y);
}
void sink_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t* st, float c1x, float c1y, float c2x,
                float c2y, float x, float y, void*) {
  static_cast<OutlineSink*>(data)->cubic_to(st->current_x, st->current_y, c1x, c1y, c2x, c2y, x, y);
}
void sink_close(hb_draw_funcs_t*, void*, hb_draw_state_t*, void*) {}

hb_draw_funcs_t* outline_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, sink_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, sink_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, sink_quadratic, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, sink_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, sink_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

std::vector<Font::Contour> Font::outline(std::uint32_t glyph, double tolerance) const {
  OutlineSink sink;
  sink.tolerance = tolerance > 0 ? tolerance : 1;
  if (face_ && face_->font && glyph < glyph_count()) {
#if HB_VERSION_ATLEAST(7, 0, 0)
    hb_font_draw_glyph(face_->font.get(), glyph, outline_funcs(), &sink);
#else
    hb_font_get_glyph_shape(face_->font.get(), glyph, outline_funcs(), &sink);
#endif
  }
  return std::move(sink.contours);
}

Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

std::optional<Font> Font::from_bytes(std::string bytes, unsigned index, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  if (bytes.size() > UINT32_MAX) return refuse("フォントのファイルが大きすぎます");
  Font f;
  f.face_ = std::make_unique<Face>();
  f.face_->bytes = std::move(bytes);
  const std::string& data = f.face_->bytes;
  const BlobPtr blob(hb_blob_create_or_fail(data.data(), static_cast<unsigned>(data.size()),
                                            HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  if (!blob) return refuse("メモリーが足りません");
  if (index >= hb_face_count(blob.get())) return refuse("フォントではありません");
  f.face_->face.reset(hb_face_create(blob.get(), index));
  hb_face_t* face = f.face_->face.get();
  const unsigned glyphs = hb_face_get_glyph_count(face);
  const std::string head = table(face, "head");
  const std::string hhea = table(face, "hhea");
  if (glyphs == 0 || head.size() < 54 || hhea.size() < 36) return refuse("フォントではありません");
  if (!table(face, "glyf").empty() && !table(face, "loca").empty()) {
    f.outlines_ = Outlines::kTrueType;
  } else if (!table(face, "CFF ").empty()) {
    f.outlines_ = Outlines::kCff;
  } else {
    return refuse("PDF に埋め込める字形（TrueType か CFF）がありません");
  }

  // Embedding permissions (the OS/2 table's fsType): "restricted" alone among the four usage
  // bits forbids embedding, and so does "bitmap only" for a document of outlines; "no
  // subsetting" asks for the whole font.
  const std::string os2 = table(face, "OS/2");
  const std::uint32_t permissions = os2.size() >= 10 ? u16(os2, 8) : 0;
  if ((permissions & 0x000F) == 0x0002) return refuse("フォントの使用許諾が埋め込みを禁じています");
  if (permissions & 0x0200)
    return refuse("フォントの使用許諾がビットマップでの埋め込みに限っています");
  f.may_subset_ = (permissions & 0x0100) == 0;

  f.units_per_em_ = static_cast<int>(u16(head, 18));
  if (f.units_per_em_ < 16 || f.units_per_em_ > 16384) return refuse("フォントが壊れています");
  f.bbox_ = {s16(head, 36), s16(head, 38), s16(head, 40), s16(head, 42)};
  f.ascent_ = s16(hhea, 4);
  f.descent_ = s16(hhea, 6);
  if (f.ascent_ == 0 && os2.size() >= 78) {  // no line metrics in hhea: the Windows ones
    f.ascent_ = static_cast<int>(u16(os2, 74));
    f.descent_ = -static_cast<int>(u16(os2, 76));
  }

  // The character map, read once: a report asks for a glyph for every character it prints.
  f.face_->font.reset(hb_font_create(face));
  hb_font_t* const font_ptr = f.face_->font.get();
  hb_font_set_scale(font_ptr, f.units_per_em_, f.units_per_em_);  // advances in font units
  const SetPtr unicodes(hb_set_create());
  hb_face_collect_unicodes(face, unicodes.get());
  if (hb_set_get_population(unicodes.get()) == 0) return refuse("Unicode の文字の表がありません");
  f.bmp_.assign(0x10000, 0);
  hb_codepoint_t c = HB_SET_VALUE_INVALID;
  while (hb_set_next(unicodes.get(), &c)) {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font_ptr, c, &glyph) || glyph == 0 || glyph >= glyphs) {
      continue;
    }
    if (c < 0x10000) {
      f.bmp_[c] = static_cast<std::uint16_t>(glyph);
    } else {
      f.supplementary_.emplace(static_cast<char32_t>(c), glyph);
    }
  }
  f.advances_.resize(glyphs);
  for (unsigned g = 0; g < glyphs; ++g) {
    f.advances_[g] = static_cast<int>(hb_font_get_glyph_h_advance(font_ptr, g));
  }
  f.name_ = name_for_postscript(face);
  return f;
}

std::uint32_t Font::glyph(char32_t c) const {
  if (c < 0x10000) return bmp_[c];
  const auto found = supplementary_.find(c);
  return found == supplementary_.end() ? 0 : found->second;
}

int Font::advance(std::uint32_t glyph) const {
  return glyph < advances_.size() ? advances_[glyph] : 0;
}

std::optional<FontSubset> Font::subset(const std::vector<std::uint32_t>& glyphs) const {
  const InputPtr input(hb_subset_input_create_or_fail());
  if (!input) return std::nullopt;
  hb_set_t* keep = hb_subset_input_glyph_set(input.get());
  hb_set_add(keep, 0);
  if (may_subset_) {
    for (const std::uint32_t g : glyphs) {
      if (g < glyph_count()) hb_set_add(keep, g);
    }
  } else {
    hb_set_add_range(keep, 0, static_cast<hb_codepoint_t>(glyph_count() - 1));
  }
  // A document selects glyphs by number and draws them by its own advances: the layout tables
  // and the glyph names are of no use in it. The subset's character map is left empty (the
  // document has a character map of its own); hinting stays for the printer.
  hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "vhea", "vmtx", "VORG",
                          "kern", "DSIG", "morx", "mort", "feat"}) {
    hb_set_add(drop, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
  }
  unsigned flags = HB_SUBSET_FLAGS_NOTDEF_OUTLINE;
  // A CFF font inside a PDF document selects its glyphs by their numbers in the font: they stay.
  if (outlines_ == Outlines::kCff) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
  hb_subset_input_set_flags(input.get(), flags);

  const PlanPtr plan(hb_subset_plan_create_or_fail(face_->face.get(), input.get()));
  if (!plan) return std::nullopt;
  const FacePtr made(hb_subset_plan_execute_or_fail(plan.get()));
  if (!made) return std::nullopt;
  const BlobPtr blob(hb_face_reference_blob(made.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  if (length == 0) return std::nullopt;
  FontSubset result;
  result.program.assign(data, length);
  const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
  for (const std::uint32_t g : glyphs) {
    const hb_codepoint_t to = hb_map_get(mapping, g);
    if (to != HB_MAP_VALUE_INVALID) result.glyph.emplace(g, to);
  }
  result.glyph.emplace(0U, 0U);
  return result;
}

}  // namespace kelvara::pdf
