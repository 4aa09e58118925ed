#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>

#include "pdf/document.h"
#include "pdf/true_type.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

// The report face on a Debian system (fonts-ipafont-mincho) and a second face.
constexpr const char* kMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The tables of a font file holding one font, by tag, to be changed by a test.
std::map<std::string, std::string> tables_of(const std::string& bytes) {
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                    static_cast<unsigned char>(bytes[at + 1]));
  };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::map<std::string, std::string> tables;
  for (std::size_t i = 0; i < u16(4); ++i) {
    const std::size_t record = 12 + i * 16;
    tables[bytes.substr(record, 4)] = bytes.substr(u32(record + 8), u32(record + 12));
  }
  return tables;
}

std::optional<pdf::TrueTypeFont> font_from(const std::map<std::string, std::string>& tables) {
  return pdf::TrueTypeFont::from_tables([&](std::string_view tag) {
    const auto found = tables.find(std::string(tag));
    return found == tables.end() ? std::string() : found->second;
  });
}

std::optional<pdf::TrueTypeFont> font_file(const char* path) {
  return font_from(tables_of(testing::read_bytes(path)));
}

#define REQUIRE_FONTS()                                                         \
  if (!std::filesystem::exists(kMincho) || !std::filesystem::exists(kGothic)) { \
    GTEST_SKIP() << "the IPA fonts are not installed";                          \
  }

TEST(TrueTypeFont, TheReportFaceAndItsSubset) {
  REQUIRE_FONTS();
  const auto font = font_file(kMincho);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->units_per_em(), 2048);
  EXPECT_EQ(font->ascent(), 1802);
  EXPECT_EQ(font->postscript_name(), "IPAMincho");
  // Fixed pitch: a full-width character is two half-width ones wide, blanks included.
  for (char32_t c : {U'A', U'7', U' ', U'ｶ', U'-'}) {
    EXPECT_NE(font->glyph(c), 0);
    EXPECT_EQ(font->advance(font->glyph(c)), 1024) << static_cast<int>(c);
  }
  for (char32_t c : {U'地', U'番', U'\u3000', U'Ｘ'}) {
    EXPECT_NE(font->glyph(c), 0);
    EXPECT_EQ(font->advance(font->glyph(c)), 2048);
  }
  EXPECT_EQ(font->glyph(U'\U0010FFFD'), 0);  // none: the missing-glyph box

  std::vector<bool> used(font->glyph_count(), false);
  used[font->glyph(U'地')] = used[font->glyph(U'A')] = true;
  const std::string subset = font->subset(used);
  EXPECT_LT(subset.size(), 300'000U);  // the whole font is 6.2 MB, nearly all outlines
  // A PDF reader finds glyphs by number; the character map is read here from the whole font.
  auto tables = tables_of(subset);
  EXPECT_EQ(tables.count("cmap"), 0U);
  tables["cmap"] = tables_of(testing::read_bytes(kMincho))["cmap"];
  const auto reread = font_from(tables);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->glyph_count(), font->glyph_count());  // glyph numbers stay
  EXPECT_EQ(reread->advance(font->glyph(U'地')), 2048);
  // The subset is a font of its own: taking the same subset of it changes nothing.
  EXPECT_EQ(reread->subset(used).size(), subset.size());
}

TEST(TrueTypeFont, WhatCannotBeEmbeddedAndDamagedTables) {
  REQUIRE_FONTS();
  const auto sound = tables_of(testing::read_bytes(kMincho));
  ASSERT_TRUE(font_from(sound));

  auto without = [&](const std::string& tag) {
    auto t = sound;
    t.erase(tag);
    return t;
  };
  EXPECT_FALSE(font_from(without("glyf")));  // PostScript outlines only
  EXPECT_FALSE(font_from(without("cmap")));
  EXPECT_FALSE(font_from(without("head")));
  auto restricted = sound;
  restricted["OS/2"][9] = 0x02;  // licence: restricted, no embedding
  EXPECT_FALSE(font_from(restricted));

  // Glyph offsets beyond the outlines: those glyphs are empty, nothing is read outside.
  auto loca = sound;
  for (std::size_t i = 400; i < loca["loca"].size(); ++i) loca["loca"][i] = '\xFF';
  const auto damaged = font_from(loca);
  ASSERT_TRUE(damaged);
  std::vector<bool> all(damaged->glyph_count(), true);
  EXPECT_GT(damaged->subset(all).size(), 0U);

  // A character map of thousands of overlapping segments over the whole plane ends quickly.
  auto cmap = sound;
  std::string map;
  auto put16 = [&](std::uint32_t v) {
    map += static_cast<char>(v >> 8);
    map += static_cast<char>(v & 0xFF);
  };
  const std::uint32_t segments = 8000;
  put16(0), put16(1), put16(3), put16(1), put16(0), put16(12);  // one subtable at 12
  put16(4), put16(0), put16(0), put16(segments * 2), put16(0), put16(0), put16(0);
  for (std::uint32_t s = 0; s < segments; ++s) put16(0xFFFE);  // ends
  put16(0);
  for (std::uint32_t s = 0; s < segments; ++s) put16(0x20);  // starts
  for (std::uint32_t s = 0; s < segments; ++s) put16(s);     // deltas
  for (std::uint32_t s = 0; s < segments; ++s) put16(0);     // no glyph arrays
  cmap["cmap"] = map;
  const auto started = std::chrono::steady_clock::now();
  const auto overlapping = font_from(cmap);
  ASSERT_TRUE(overlapping);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_NE(overlapping->glyph(U'A'), 0);
}

// Every object the cross-reference table lists starts where it says; the trailer points at the
// table.
void expect_sound_structure(const std::string& pdf, int pages) {
  ASSERT_EQ(pdf.substr(0, 9), "%PDF-1.4\n");
  const auto startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(pdf.substr(xref, 5), "xref\n");
  const std::size_t objects = std::stoul(pdf.substr(xref + 7));
  std::size_t entry = pdf.find('\n', xref + 5) + 1 + 20;  // past the free entry
  for (std::size_t n = 1; n < objects; ++n, entry += 20) {
    const std::size_t at = std::stoul(pdf.substr(entry, 10));
    EXPECT_EQ(pdf.substr(at, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj") << n;
  }
  EXPECT_EQ(pdf.substr(entry, 8), "trailer\n");
  EXPECT_NE(pdf.find("/Type /Pages /Count " + std::to_string(pages) + " "), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
}

struct Written {
  std::string bytes;
  int calls = 0;
};

pdf::Document::Sink into(Written& out) {
  return [&out](std::string_view bytes) {
    ++out.calls;
    out.bytes += bytes;
    return true;
  };
}

TEST(PdfDocument, PagesTextAndTheirPlaces) {
  REQUIRE_FONTS();
  testing::TempDir dir;
  Written out;
  {
    pdf::Document document(into(out));
    const int mincho = document.add_font(*font_file(kMincho));
    const int gothic = document.add_font(*font_file(kGothic));
    document.add_font(*font_file(kGothic));  // never used: not written
    document.begin_page(595.276, 841.89);
    document.text(mincho, 12, 72, 100, "地  番   12-3　ｶﾞｸ  K(7)\\");
    document.text(mincho, 12, 72, 112, "Ｘ        -48577.002");
    document.text(gothic, 9, 72, 130, "面積 \U0010FFFD 合計");
    document.begin_page(841.89, 595.276);  // landscape
    document.text(mincho, 12, 100, 50, "二頁");
    document.begin_page(595.276, 841.89);  // a page without text
    ASSERT_TRUE(document.finish());
    EXPECT_EQ(document.pages(), 3);
  }
  expect_sound_structure(out.bytes, 3);
  EXPECT_NE(out.bytes.find("/MediaBox [0 0 841.89 595.276]"), std::string::npos);
  // Two fonts written (the unused one is not), each a subset named as one.
  const std::regex subset_name("/[A-Z]{6}\\+IPA(Mincho|Gothic) ");
  EXPECT_EQ(std::distance(std::sregex_iterator(out.bytes.begin(), out.bytes.end(), subset_name),
                          std::sregex_iterator()),
            6);

  if (testing::command_output("pdftotext -v 2>&1").empty()) GTEST_SKIP() << "pdftotext is missing";
  const std::string path = testing::write_bytes(dir, "text.pdf", out.bytes);
  // Every character comes back (poppler has nothing to say of the file); blanks are left out,
  // their places are checked below.
  std::string text = testing::command_output("pdftotext -layout -enc UTF-8 '" + path + "' - 2>&1");
  text = std::regex_replace(text, std::regex("\u3000| |\n|\f"), "");
  EXPECT_EQ(text, "地番12-3ｶﾞｸK(7)\\Ｘ-48577.002面積\U0010FFFD合計二頁");

  // Each word stands where the fixed pitch puts it: 6 points a half-width character at 12 pt,
  // counted from the line's start; the baseline is the given y, the word's top one ascent
  // (1802/2048 of the size) above it.
  const std::string boxes =
      testing::command_output("pdftotext -bbox -f 1 -l 1 '" + path + "' - 2>/dev/null");
  std::map<std::string, std::pair<double, double>> left_top;
  const std::regex word(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)<)re");
  for (auto m = std::sregex_iterator(boxes.begin(), boxes.end(), word); m != std::sregex_iterator();
       ++m) {
    left_top[(*m)[3]] = {std::stod((*m)[1]), std::stod((*m)[2])};
  }
  const double top = 100 - 12 * 1802.0 / 2048;
  for (const auto& [w, column] : std::vector<std::pair<std::string, int>>{
           {"地", 0}, {"番", 4}, {"12-3", 9}, {"ｶﾞｸ", 15}, {"K(7)\\", 20}, {"-48577.002", 10}}) {
    ASSERT_TRUE(left_top.count(w)) << w << "\n" << boxes;
    EXPECT_NEAR(left_top[w].first, 72 + 6 * column, 0.05) << w;
  }
  EXPECT_NEAR(left_top["地"].second, top, 0.3);
}

TEST(PdfDocument, AWriteThatFailsEndsTheDocument) {
  REQUIRE_FONTS();
  int calls = 0;
  pdf::Document document([&calls](std::string_view) {
    ++calls;
    return false;
  });
  const int font = document.add_font(*font_file(kMincho));
  for (int page = 0; page < 400; ++page) {  // enough for several pieces
    document.begin_page(595, 842);
    for (int line = 0; line < 60; ++line) {
      document.text(font, 12, 72, 100 + line * 12, "地番 " + std::to_string(page * 100 + line));
    }
  }
  EXPECT_FALSE(document.finish());
  EXPECT_TRUE(document.failed());
  EXPECT_EQ(calls, 1);  // nothing after the failed write
}

}  // namespace
}  // namespace kelvara
