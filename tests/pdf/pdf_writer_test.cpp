#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "pdf/document.h"
#include "pdf/font.h"
#include "pdf/report_pdf.h"
#include "platform/file_io.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

// The report face on a Debian system (fonts-ipafont), a Latin face without Japanese
// (fonts-dejavu-core) and a face of CFF outlines (fonts-urw-base35).
constexpr const char* kMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCff = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

#define REQUIRE_FONTS()                                                        \
  for (const char* f : {kMincho, kGothic, kDejaVu, kCff}) {                    \
    if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is not installed"; \
  }                                                                            \
  static_assert(true)
#define REQUIRE_POPPLER()                                     \
  if (testing::command_output("pdftotext -v 2>&1").empty()) { \
    GTEST_SKIP() << "poppler-utils are missing";              \
  }                                                           \
  static_assert(true)

pdf::Font font_file(const char* path) {
  std::string why;
  auto font = pdf::Font::from_bytes(testing::read_bytes(path), 0, &why);
  if (!font) ADD_FAILURE() << path << ": " << why;
  return std::move(*font);
}

// A copy of a font file whose OS/2 table says other embedding permissions (fsType).
std::string with_permissions(std::string font, unsigned fs_type) {
  auto u32 = [&](std::size_t at) {
    std::size_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(font[at + i]);
    return v;
  };
  const std::size_t tables = static_cast<std::size_t>(static_cast<unsigned char>(font[4]) << 8 |
                                                      static_cast<unsigned char>(font[5]));
  for (std::size_t i = 0; i < tables; ++i) {
    if (font.compare(12 + i * 16, 4, "OS/2") != 0) continue;
    const std::size_t at = u32(12 + i * 16 + 8);
    font[at + 8] = static_cast<char>(fs_type >> 8);
    font[at + 9] = static_cast<char>(fs_type & 0xFF);
  }
  return font;
}

TEST(Font, FacesOfBothOutlinesAndTheirSubsets) {
  REQUIRE_FONTS();
  const pdf::Font mincho = font_file(kMincho);
  EXPECT_EQ(mincho.units_per_em(), 2048);
  EXPECT_EQ(mincho.ascent(), 1802);
  EXPECT_EQ(mincho.postscript_name(), "IPAMincho");
  EXPECT_EQ(mincho.outlines(), pdf::Outlines::kTrueType);
  // Fixed pitch: a full-width character is two half-width ones wide, blanks included.
  for (char32_t c : {U'A', U'7', U' ', U'ｶ', U'-'}) {
    ASSERT_TRUE(mincho.has(c));
    EXPECT_EQ(mincho.advance(mincho.glyph(c)), 1024) << static_cast<int>(c);
  }
  for (char32_t c : {U'地', U'番', U'\u3000', U'Ｘ'}) {
    ASSERT_TRUE(mincho.has(c));
    EXPECT_EQ(mincho.advance(mincho.glyph(c)), 2048);
  }
  EXPECT_FALSE(mincho.has(U'\U0010FFFD'));

  const pdf::Font dejavu = font_file(kDejaVu);
  EXPECT_TRUE(dejavu.has(U'Ä'));
  EXPECT_FALSE(dejavu.has(U'地'));
  const pdf::Font cff = font_file(kCff);
  EXPECT_EQ(cff.outlines(), pdf::Outlines::kCff);
  EXPECT_TRUE(cff.has(U'g'));

  // A TrueType subset numbers its glyphs anew (glyph 0 stays); a CFF one keeps the numbers.
  const auto subset = mincho.subset({mincho.glyph(U'地'), mincho.glyph(U'A')});
  ASSERT_TRUE(subset);
  EXPECT_LT(subset->program.size(), 300'000U);  // the whole font is 6.2 MB, nearly all outlines
  EXPECT_EQ(subset->glyph.at(0), 0U);
  EXPECT_LT(subset->glyph.at(mincho.glyph(U'地')), 10U);
  EXPECT_NE(subset->glyph.at(mincho.glyph(U'地')), subset->glyph.at(mincho.glyph(U'A')));
  const auto cff_subset = cff.subset({cff.glyph(U'g')});
  ASSERT_TRUE(cff_subset);
  EXPECT_EQ(cff_subset->glyph.at(cff.glyph(U'g')), cff.glyph(U'g'));
  EXPECT_LT(cff_subset->program.size(), testing::read_bytes(kCff).size() / 4);
}

TEST(Font, LicencesAndFilesThatAreNoFonts) {
  REQUIRE_FONTS();
  const std::string dejavu = testing::read_bytes(kDejaVu);
  struct Case {
    const char* what;
    std::string bytes;
    unsigned index;
    bool usable;
  };
  const std::vector<Case> cases{
      {"installable", with_permissions(dejavu, 0x0000), 0, true},
      {"preview and print", with_permissions(dejavu, 0x0004), 0, true},
      {"editable", with_permissions(dejavu, 0x0008), 0, true},
      {"restricted", with_permissions(dejavu, 0x0002), 0, false},
      {"bitmap only", with_permissions(dejavu, 0x0200), 0, false},
      {"empty", "", 0, false},
      {"text", "not a font at all", 0, false},
      {"cut short", dejavu.substr(0, 4096), 0, false},
      {"no such font in the file", dejavu, 3, false},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto font = pdf::Font::from_bytes(c.bytes, c.index, &why);
    EXPECT_EQ(font.has_value(), c.usable) << c.what;
    EXPECT_EQ(why.empty(), c.usable) << c.what << ": " << why;
  }
  // No subsetting: the document carries the whole font.
  const auto whole = pdf::Font::from_bytes(with_permissions(dejavu, 0x0100), 0, nullptr);
  ASSERT_TRUE(whole);
  EXPECT_FALSE(whole->may_subset());
  const auto program = whole->subset({whole->glyph(U'A')});
  ASSERT_TRUE(program);
  EXPECT_GT(program->program.size(), dejavu.size() / 2);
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

std::string text_of(const std::string& path) {
  return testing::command_output("pdftotext -layout -enc UTF-8 '" + path + "' - 2>&1");
}

std::string without_blanks(const std::string& text) {
  return std::regex_replace(text, std::regex("\u3000| |\n|\f"), "");
}

// The dark pixels of a page as poppler draws it at 72 dots an inch: a glyph whose outline is
// missing from its font draws nothing.
std::size_t ink(const std::string& path, int page) {
  const std::string p = std::to_string(page);
  const std::string pgm = testing::command_output("pdftoppm -r 72 -gray -f " + p + " -l " + p +
                                                  " '" + path + "' 2>/dev/null");
  // "P5\nW H\n255\n" and the pixels.
  std::size_t at = 0;
  for (int fields = 0; fields < 4 && at < pgm.size(); ++at) {
    if (pgm[at] == '\n' || pgm[at] == ' ') ++fields;
  }
  std::size_t dark = 0;
  for (; at < pgm.size(); ++at) dark += static_cast<unsigned char>(pgm[at]) < 128 ? 1U : 0U;
  return dark;
}

TEST(PdfDocument, PagesTextAndTheirPlaces) {
  REQUIRE_FONTS();
  testing::TempDir dir;
  Written out;
  {
    pdf::Document document(into(out));
    const int mincho = document.add_font(font_file(kMincho));
    const int gothic = document.add_font(font_file(kGothic));
    document.add_font(font_file(kGothic));  // never used: not written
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

  REQUIRE_POPPLER();
  const std::string path = testing::write_bytes(dir, "text.pdf", out.bytes);
  // Every character comes back (poppler has nothing to say of the file), the one the font
  // lacks as itself; blanks are left out, their places are checked below.
  EXPECT_EQ(without_blanks(text_of(path)), "地番12-3ｶﾞｸK(7)\\Ｘ-48577.002面積\U0010FFFD合計二頁");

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
  EXPECT_GT(ink(path, 1), 200U);
  EXPECT_EQ(ink(path, 3), 0U);
}

// A face without the characters draws its box for each, but copies each out as itself (two
// characters it lacks once both read as the first); composite glyphs (a letter and its accent)
// and CFF outlines are drawn.
TEST(PdfDocument, EveryCharacterCopiesOutAsItselfInFontsOfBothOutlines) {
  REQUIRE_FONTS();
  REQUIRE_POPPLER();
  testing::TempDir dir;
  Written out;
  {
    pdf::Document document(into(out));
    const int dejavu = document.add_font(font_file(kDejaVu));
    const int cff = document.add_font(font_file(kCff));
    document.begin_page(595, 842);
    document.text(dejavu, 12, 72, 100, "地番 地番");
    document.begin_page(595, 842);
    document.text(dejavu, 24, 72, 100, "ÄÖÜ");
    document.begin_page(595, 842);
    document.text(cff, 24, 72, 100, "Ag Ag");
    ASSERT_TRUE(document.finish());
  }
  const std::string path = testing::write_bytes(dir, "both.pdf", out.bytes);
  EXPECT_EQ(without_blanks(text_of(path)), "地番地番ÄÖÜAgAg");
  EXPECT_NE(out.bytes.find("/Version /1.6"), std::string::npos);  // an OpenType program inside
  const std::string fonts = testing::command_output("pdffonts '" + path + "' 2>&1");
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID Type 0C (OT)"), std::string::npos) << fonts;
  EXPECT_GT(ink(path, 2), 200U);  // the accented letters are composites of two glyphs each
  EXPECT_GT(ink(path, 3), 200U);
}

TEST(PdfDocument, AWriteThatFailsEndsTheDocument) {
  REQUIRE_FONTS();
  int calls = 0;
  pdf::Document document([&calls](std::string_view) {
    ++calls;
    return false;
  });
  const int font = document.add_font(font_file(kMincho));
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

// The system's fonts as a test lists them, the same for every face.
class ListedFonts : public FontFinder {
 public:
  explicit ListedFonts(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  std::vector<FontFile> fonts_for(const std::string& /*face*/) override {
    std::vector<FontFile> files;
    for (const std::string& p : paths_) files.push_back(FontFile{p, 0});
    return files;
  }

 private:
  std::vector<std::string> paths_;
};

std::variant<std::unique_ptr<PageDocument>, std::string> open(const std::string& path,
                                                              std::vector<std::string> fonts) {
  return pdf::report_pdf_opener(std::make_shared<ListedFonts>(std::move(fonts)))(
      path, PageGeometry{595.276, 841.89, 11.34, 11.34}, "ＭＳ 明朝");
}

// A face's font that lacks a character leaves it to the next font that has it; a font whose
// licence forbids embedding is passed over; a character no font has refuses the document.
TEST(ReportPdf, FallbackFontsAndRefusals) {
  REQUIRE_FONTS();
  REQUIRE_POPPLER();
  testing::TempDir dir;
  const std::string restricted = testing::write_bytes(
      dir, "restricted.ttf", with_permissions(testing::read_bytes(kDejaVu), 2));
  const std::string path = dir.file("mixed.pdf");
  {
    auto opened = open(path, {restricted, kDejaVu, kGothic});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PageDocument>>(opened));
    PageDocument& document = *std::get<std::unique_ptr<PageDocument>>(opened);
    EXPECT_EQ(document.line("ＭＳ 明朝", 12, 0, 0, "Area 面積 Ä"), std::nullopt);
    EXPECT_EQ(document.finish(), std::nullopt);
  }
  EXPECT_EQ(without_blanks(text_of(path)), "Area面積Ä");
  const std::string fonts = testing::command_output("pdffonts '" + path + "' 2>&1");
  EXPECT_NE(fonts.find("+DejaVuSans "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("+IPAGothic "), std::string::npos) << fonts;
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '+'), 2) << fonts;  // the restricted one not

  const std::string earlier = testing::write_bytes(dir, "earlier.pdf", "earlier");
  {
    auto opened = open(earlier, {kDejaVu, kGothic});
    PageDocument& document = *std::get<std::unique_ptr<PageDocument>>(opened);
    const auto message = document.line("ＭＳ 明朝", 12, 0, 0, "地番 \U0010FFFD");
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("文字 「\U0010FFFD」(U+10FFFD) を持つフォントがありません"),
              std::string::npos)
        << *message;
    const auto control = document.line("ＭＳ 明朝", 12, 0, 0, "\x01");
    ASSERT_TRUE(control);
    EXPECT_NE(control->find("文字 U+0001 を持つ"), std::string::npos) << *control;
  }  // dropped
  EXPECT_EQ(testing::read_bytes(earlier), "earlier");

  for (const auto& listed : std::vector<std::vector<std::string>>{{}, {restricted}}) {
    const auto refused = open(dir.file("none.pdf"), listed);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find("PDF に埋め込めるフォントがありません"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.pdf")));
  }
}

}  // namespace
}  // namespace kelvara
