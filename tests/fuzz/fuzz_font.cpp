// The fuzz target of the font input: the bytes of a font file as the system might hand them to
// the PDF writer (damaged, cut short, of either outline kind, a collection). Each is read as
// the first and the second font of the file; a font that reads gives glyphs within its count,
// a subset, and a complete document with text in it, whatever characters it has or lacks.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pdf/document.h"
#include "pdf/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const unsigned index : {0U, 1U}) {
    auto font = kelvara::pdf::Font::from_bytes(bytes, index, nullptr);
    if (!font) continue;
    if (font->units_per_em() < 16 || font->glyph_count() == 0) std::abort();
    std::vector<std::uint32_t> glyphs;
    for (const char32_t c : {U'A', U' ', U'地', U'番', U'\u3000', U'ｶ', U'\U0001F600', U'\uFFFF'}) {
      const std::uint32_t g = font->glyph(c);
      if (g >= font->glyph_count()) std::abort();
      glyphs.push_back(g);
      (void)font->advance(g);
    }
    if (const auto subset = font->subset(glyphs)) {
      if (subset->program.empty() || subset->glyph.count(0) == 0) std::abort();
    }
    std::string out;
    kelvara::pdf::Document document([&out](std::string_view piece) {
      out += piece;
      return true;
    });
    const int number = document.add_font(std::move(*font));
    document.begin_page(595, 842);
    document.text(number, 12, 72, 100, "地番 A1 ｶﾞｸ \U0001F600");
    if (document.finish() && out.compare(out.size() - 6, 6, "%%EOF\n") != 0) std::abort();
  }
  return 0;
}
