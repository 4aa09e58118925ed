/*
 * Runs the command-line tool's drawing and drawing-info commands against a four-lot survey copied
 * into a temporary directory beside its information file, and checks exit status, standard output,
 * standard error and the files left behind. PDF checks read the text back through pdftotext and
 * are skipped where that program is absent. TIFF checks read the page through libtiff into rows of
 * packed 1-bit pixels, which black() samples. The tests hold one contract throughout: a refused
 * final sheet exits 1 and writes no output, a bad option exits 2, and --draft writes the sheet
 * anyway, marked and listing what is lacking.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>

#include "drawing/info.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

// fontconfig, which finds the system's fonts, keeps a few hundred bytes past the end of the
// program (the same with any program that asks it for a font); the leak check is about ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

// The information file in TOML: district, coordinate zone, survey and drawing dates, applicant,
// author, a land category per lot and a marker kind per point name. Tests derive faulty variants
// from it by text replacement, so each replaced substring must stay present word for word.
constexpr const char* kInfo = R"(district = "試験市試験町"
zone = 9
surveyed = 2026-11-20
drawn = 2026-11-25
applicant = "山田太郎"
author = "土地家屋調査士 鈴木一郎"
[land_category]
"1-1" = "宅地"
"1-2" = "畑"
[markers]
SA = "コンクリート杭"
SB = "金属標"
)";

// The survey of four lots beside its information file (NAME.drawing.toml).
struct Survey {
  testing::TempDir dir;
  // Path of the copied survey, as passed to the command.
  std::string sima;
  // Copies the shared test survey in as s.SIM, so each Survey gets its own directory. An empty
  // info means no s.drawing.toml at all, which is how the missing-file case is made.
  explicit Survey(const std::string& info = kInfo) {
    sima = testing::write_bytes(
        dir, "s.SIM", testing::read_bytes(std::string(KELVARA_TEST_DATA) + "/registry-survey.SIM"));
    if (!info.empty()) testing::write_bytes(dir, "s.drawing.toml", info);
  }
};

// Replaces the first occurrence only. `from` must occur: otherwise find returns npos and
// std::string::replace throws std::out_of_range, which fails the test rather than leaving the text
// unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// True when running the program with -v exits 0. The PDF text checks are skipped otherwise, so a
// machine without pdftotext still runs the rest of each test.
bool have(const char* program) {
  return std::system((std::string(program) + " -v >/dev/null 2>&1").c_str()) == 0;
}

// Extracts the PDF's text as UTF-8 to standard output ('-'), so the Japanese items can be searched
// for as plain substrings.
std::string pdf_text(const std::string& path) {
  return testing::command_output("pdftotext -enc UTF-8 '" + path + "' - 2>/dev/null");
}

// The TIFF tags the tests check, as libtiff reports them, plus the scanlines read. A field stays 0
// when the file lacks the tag or could not be opened.
struct TiffPage {
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 0, samples = 0, compression = 0, photometric = 0, unit = 0;
  float x_dpi = 0, y_dpi = 0;
  std::vector<std::vector<std::uint8_t>> rows;
};

// Reads the first directory's tags and its scanlines from top to bottom. A file that does not open
// yields an all-zero page, so the size checks fail instead of crashing. A failed scanline read
// stops early, leaving fewer rows than height, which the ASSERT before any pixel access catches.
TiffPage read_tiff(const std::string& path) {
  TiffPage page;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) return page;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &page.bits);
  TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &page.samples);
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &page.compression);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &page.photometric);
  TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &page.unit);
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &page.x_dpi);
  TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &page.y_dpi);
  for (std::uint32_t y = 0; y < page.height; ++y) {
    // For one sample of 1 bit, TIFFScanlineSize is ceil(width / 8) bytes: 5732 px gives 717 bytes.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    if (TIFFReadScanline(tiff, row.data(), y, 0) != 1) break;
    page.rows.push_back(std::move(row));
  }
  TIFFClose(tiff);
  return page;
}

// Assumes 1 bit per pixel packed most significant bit first, on a MinIsWhite page where a set bit
// is black. For x = 2000 it reads byte 250 with shift 7 − 0 = 7.
bool black(const TiffPage& page, std::uint32_t x, std::uint32_t y) {
  const unsigned byte = page.rows[y][x / 8];
  return ((byte >> (7 - x % 8)) & 1U) != 0;
}

TEST(CliDrawing, WritesThePdfAndTheTiffOfTheLot) {
  Survey s;
  const std::string pdf = s.dir.file("1-1.pdf"), tiff = s.dir.file("1-1.tif");
  // Both outputs are requested at once; standard output reports the chosen scale and the sheet
  // count.
  const CliRun run = run_cli({"drawing", s.sima, "--lot", "1-1", "--pdf", pdf, "--tiff", tiff});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "縮尺 1/250\n枚数 1\n");
  if (have("pdftotext")) {
    const std::string text = pdf_text(pdf);
    // Items expected on the sheet include zone 9 written as system Ⅸ, both dates in the Reiwa era,
    // the people named in the info, marker kinds, the neighbouring lot 1-2 and point SA.
    // 803.400900 is twice 401.700450, and 401.70 is that figure to two decimals.
    for (const char* item :
         {"地積測量図", "試験市試験町", "1/250", "第Ⅸ系", "令和8年11月20日", "令和8年11月25日",
          "山田太郎", "土地家屋調査士 鈴木一郎", "-36119.950", "-8240.030", "803.400900",
          "401.700450", "401.70", "20.130", "19.951", "コンクリート杭", "金属標", "1-2", "SA"}) {
      EXPECT_NE(text.find(item), std::string::npos) << item;
    }
  }
  const TiffPage page = read_tiff(tiff);
  EXPECT_EQ(page.width, 5732u);  // B4 landscape at 400 dpi
  // B4 is 364 × 257 mm: 364 / 25.4 × 400 = 5732.3 and 257 / 25.4 × 400 = 4047.2 pixels, truncated.
  EXPECT_EQ(page.height, 4047u);
  EXPECT_EQ(page.bits, 1);
  EXPECT_EQ(page.samples, 1);
  // Group 4 fax compression of a bilevel MinIsWhite page, at 400 pixels per inch in each
  // direction.
  EXPECT_EQ(page.compression, COMPRESSION_CCITTFAX4);
  EXPECT_EQ(page.photometric, PHOTOMETRIC_MINISWHITE);
  EXPECT_EQ(page.unit, RESUNIT_INCH);
  EXPECT_FLOAT_EQ(page.x_dpi, 400);
  EXPECT_FLOAT_EQ(page.y_dpi, 400);
  // Must hold before black() indexes rows[y] below.
  ASSERT_EQ(page.rows.size(), page.height);
  // The frame's top line, 10 mm down (157.5 px), is 0.2 mm: three rows of black pixels.
  int run_length = 0;
  // Column 2000 from row 140 to 174 brackets the line at 157.5 px. 0.2 mm at 400 dpi is 3.15 px,
  // so exactly three black rows are expected.
  for (std::uint32_t y = 140; y < 175; ++y) run_length += black(page, 2000, y) ? 1 : 0;
  EXPECT_EQ(run_length, 3);

  const std::string upright = s.dir.file("upright.tif");
  // --portrait gives the same pixel counts with width and height swapped.
  ASSERT_EQ(run_cli({"drawing", s.sima, "--lot", "1-1", "--portrait", "--tiff", upright}).status,
            0);
  const TiffPage portrait = read_tiff(upright);
  EXPECT_EQ(portrait.width, 4047u);
  EXPECT_EQ(portrait.height, 5732u);
}

TEST(CliDrawing, RefusesWhatIsMissingAndWritesNothing) {
  std::string without_author = kInfo;
  const auto author = without_author.find("author = ");
  // Deletes the author line up to but not including its newline, leaving an empty line so the rest
  // of the file parses unchanged.
  without_author.erase(author, without_author.find('\n', author) - author);
  struct Case {
    std::string info;
    std::vector<std::string> args;
    std::vector<const char*> said;
  };
  // Each case gives the info file, the options added after the common ones, and substrings that
  // standard error must all contain. They cover: a missing author; lot 2 with no land category; a
  // second --lot 77; no info file at all, where every required item is then named; an out-of-range
  // zone reported by file line and key; an author of only an ideographic space; a future drawing
  // date; and a control point T9 named in the info.
  const std::vector<Case> cases = {
      {without_author, {"--lot", "1-1"}, {"作成者"}},
      {kInfo, {"--lot", "2"}, {"地番「2」の地目"}},
      {kInfo, {"--lot", "1-1", "--lot", "77"}, {"地番「77」の筆"}},
      {"",
       {"--lot", "1-1"},
       {"s.drawing.toml がありません", "作成者", "申請人", "地番区域", "座標系", "測量年月日",
        "地番「1-1」の地目"}},
      {"zone = 99\n", {"--lot", "1-1"}, {"s.drawing.toml の 1 行目", "キー「zone」"}},
      {replaced(kInfo, "土地家屋調査士 鈴木一郎", "\u3000"), {"--lot", "1-1"}, {"作成者"}},
      {replaced(kInfo, "drawn = 2026-11-25", "drawn = 2099-11-25"),
       {"--lot", "1-1"},
       {"作成年月日（令和81年11月25日は今日から"}},
      {std::string(kInfo) + "[control_points]\nT9 = \"4級基準点\"\n",
       {"--lot", "1-1"},
       {"基本三角点等「T9」"}},
  };
  // A fresh Survey per case, so no output from an earlier case can exist. Each refusal must exit 1
  // and create neither the PDF nor the TIFF, though the fault concerns only the sheet's content.
  for (const Case& c : cases) {
    Survey s(c.info);
    const std::string pdf = s.dir.file("out.pdf"), tiff = s.dir.file("out.tif");
    std::vector<std::string> args = {"drawing", s.sima, "--pdf", pdf, "--tiff", tiff};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.status, 1) << run.err;
    for (const char* part : c.said) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(testing::fs_path(pdf)));
    EXPECT_FALSE(std::filesystem::exists(testing::fs_path(tiff)));
  }
  // A draft is written all the same, marked so and listing what is missing.
  Survey s(without_author);
  const std::string pdf = s.dir.file("draft.pdf");
  // --draft turns the same missing-author refusal into exit 0 and a written PDF.
  const CliRun draft = run_cli({"drawing", s.sima, "--lot", "1-1", "--draft", "--pdf", pdf});
  EXPECT_EQ(draft.status, 0) << draft.err;
  if (have("pdftotext")) {
    const std::string text = pdf_text(pdf);
    EXPECT_NE(text.find("下書き"), std::string::npos);
    EXPECT_NE(text.find("未記入・不備: 作成者"), std::string::npos);
  }
}

// A boundary that crosses itself and a forced scale at which the figure is cut off make no
// final sheet: refused with the reason and nothing written; a draft is written and says why.
TEST(CliDrawing, RefusesABrokenLotAndAScaleThatCutsTheFigureUnlessDraft) {
  testing::TempDir dir;
  // Seven points. Lot CROSS visits P1 (0,0), P3 (−20,20), P2 (0,20) and P4 (−20,0) in that order,
  // so sides P1–P3 and P2–P4 cross at (−10,10). Lot BIG is a sound 120 m square through P1, P7, P6
  // and P5.
  const std::string sima = testing::write_sima(dir, "b.SIM",
                                               {"G00,01,試験,",
                                                "A00,",
                                                "A01,1,P1,0.000,0.000,,",
                                                "A01,2,P2,0.000,20.000,,",
                                                "A01,3,P3,-20.000,20.000,,",
                                                "A01,4,P4,-20.000,0.000,,",
                                                "A01,5,P5,-120.000,0.000,,",
                                                "A01,6,P6,-120.000,120.000,,",
                                                "A01,7,P7,0.000,120.000,,",
                                                "A99,",
                                                "D00,1,CROSS,1,",
                                                "B01,1,P1,",
                                                "B01,3,P3,",
                                                "B01,2,P2,",
                                                "B01,4,P4,",
                                                "D99,",
                                                "D00,2,BIG,1,",
                                                "B01,1,P1,",
                                                "B01,7,P7,",
                                                "B01,6,P6,",
                                                "B01,5,P5,",
                                                "D99,"});
  // Renames the two land-category keys to match the parcel labels CROSS and BIG.
  testing::write_bytes(dir, "b.drawing.toml",
                       replaced(replaced(kInfo, "\"1-1\" = \"宅地\"", "CROSS = \"宅地\""),
                                "\"1-2\" = \"畑\"", "BIG = \"畑\""));
  // said must appear on standard error for both the refusal and the draft; on_sheet must appear in
  // the draft PDF's text.
  struct Case {
    std::vector<std::string> args;
    const char* said;
    const char* on_sheet;  // in the draft's margin
  };
  // At a forced 1/250 the 120 m square measures 480 mm on paper, more than the whole 364 mm width
  // of a B4 sheet.
  const Case cases[] = {
      {{"--lot", "CROSS"}, "地番「CROSS」の筆界（境界の交差: ", "境界の交差"},
      {{"--lot", "BIG", "--scale", "250"}, "縮尺（1/250 では図が半面に収まらず", "半面に収まらず"},
  };
  for (const Case& c : cases) {
    const std::string pdf = dir.file("out.pdf");
    std::vector<std::string> args = {"drawing", sima, "--pdf", pdf};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun refused = run_cli(args);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(testing::fs_path(pdf)));
    // The same arguments plus --draft: exit 0, with the reason still printed.
    args.emplace_back("--draft");
    const CliRun draft = run_cli(args);
    EXPECT_EQ(draft.status, 0) << draft.err;
    EXPECT_NE(draft.err.find(c.said), std::string::npos) << draft.err;
    if (have("pdftotext")) {
      EXPECT_NE(pdf_text(pdf).find(c.on_sheet), std::string::npos) << c.on_sheet;
    }
    // The next case writes the same path, and an existing output would be refused for that reason
    // instead of the one under test.
    std::filesystem::remove(testing::fs_path(pdf));
  }
  // At a scale that holds it, the sound lot is drawn as final.
  EXPECT_EQ(run_cli({"drawing", sima, "--lot", "BIG", "--pdf", dir.file("big.pdf")}).status, 0);
}

// A character no font has would show as an empty box on a filed drawing: refused, no file.
TEST(CliDrawing, RefusesACharacterNoFontHas) {
  std::string info = kInfo;
  // U+0378 is a Unicode code point with no assigned character; the error must name it in that U+
  // form.
  info.replace(info.find("山田太郎"), std::string("山田太郎").size(), "山田\u0378");
  Survey s(info);
  // Both renderers must refuse. The output name has no extension, so the kind comes from the
  // option alone.
  for (const char* kind : {"--pdf", "--tiff"}) {
    const std::string out = s.dir.file("out");
    const CliRun run = run_cli({"drawing", s.sima, "--lot", "1-1", kind, out});
    EXPECT_EQ(run.status, 1) << kind;
    EXPECT_NE(run.err.find("U+0378"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(testing::fs_path(out)));
  }
}

TEST(CliDrawing, KeepsExistingFilesAndRefusesBadOptions) {
  Survey s;
  // An existing output is kept untouched unless --force is given, and the message says so.
  const std::string old = testing::write_bytes(s.dir, "old.pdf", "old");
  const CliRun kept = run_cli({"drawing", s.sima, "--lot", "1-1", "--pdf", old});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("--force"), std::string::npos);
  EXPECT_EQ(testing::read_bytes(old), "old");
  // --force replaces it with a real PDF, recognised by its %PDF- header.
  EXPECT_EQ(run_cli({"drawing", s.sima, "--lot", "1-1", "--pdf", old, "--force"}).status, 0);
  EXPECT_EQ(testing::read_bytes(old).substr(0, 5), "%PDF-");
  // The survey itself is never written over.
  EXPECT_EQ(run_cli({"drawing", s.sima, "--lot", "1-1", "--tiff", s.sima, "--force"}).status, 1);
  // Still the SIMA file's first record, so the refused run left the survey intact.
  EXPECT_EQ(testing::read_bytes(s.sima).substr(0, 4), "G00,");

  // Each exits 2 as a usage error: no output, no --lot, a TIFF to standard output, one path for
  // both outputs, a zero scale, and a scale written as a fraction rather than its denominator.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"drawing", s.sima, "--lot", "1-1"},
        {"drawing", s.sima, "--pdf", s.dir.file("x.pdf")},
        {"drawing", s.sima, "--lot", "1-1", "--tiff", "-"},
        {"drawing", s.sima, "--lot", "1-1", "--pdf", "same", "--tiff", "same"},
        {"drawing", s.sima, "--lot", "1-1", "--pdf", "x.pdf", "--scale", "0"},
        {"drawing", s.sima, "--lot", "1-1", "--pdf", "x.pdf", "--scale", "1/250"}}) {
    EXPECT_EQ(run_cli(args).status, 2) << args.back();
  }
  // A valid forced scale replaces the automatic choice and is reported.
  const CliRun forced = run_cli(
      {"drawing", s.sima, "--lot", "1-1", "--scale", "500", "--pdf", s.dir.file("500.pdf")});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.out, "縮尺 1/500\n枚数 1\n");
}

TEST(CliDrawing, InfoTemplateListsTheLotsCornersAndReadsBack) {
  // No info file, so drawing-info has a free path to write.
  Survey s("");
  const std::string path = s.dir.file("s.drawing.toml");
  const CliRun run = run_cli({"drawing-info", s.sima, "--lot", "1-1", "-o", path});
  ASSERT_EQ(run.status, 0) << run.err;
  // The template must read back through drawing::read_info, with lot 1-1's land category and one
  // marker entry per corner.
  const drawing::InfoRead read = drawing::read_info(path);
  ASSERT_TRUE(read.info) << read.error;
  EXPECT_EQ(read.info->land_category.count("1-1"), 1u);
  EXPECT_EQ(read.info->markers.size(), 4u);  // SA, SB, SC, SD
  // Unfilled items appear as commented lines, so the template alone still lacks them.
  EXPECT_NE(testing::read_bytes(path).find("# 作成者"), std::string::npos);
  // The template as it stands lacks everything: the drawing is refused and says what.
  const CliRun refused = run_cli({"drawing", s.sima, "--lot", "1-1", "--pdf", s.dir.file("a.pdf")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("作成者"), std::string::npos);
  // Written once; again only with --force.
  EXPECT_EQ(run_cli({"drawing-info", s.sima, "--lot", "1-1", "-o", path}).status, 1);
  EXPECT_EQ(run_cli({"drawing-info", s.sima, "--lot", "1-1", "-o", path, "--force"}).status, 0);
  // An unknown lot fails even when writing to standard output.
  EXPECT_EQ(run_cli({"drawing-info", s.sima, "--lot", "9x", "-o", "-"}).status, 1);
}

// Lot 9 lies apart from the survey's other lots: with no neighbour to name the sheet is refused
// (a draft is written); a neighbour typed under [neighbours] is drawn beyond its side.
TEST(CliDrawing, ALotWithNoNeighbourNamedIsRefusedUntilOneIsTyped) {
  std::string info = kInfo;
  // Inserted before [markers] so the key falls inside the [land_category] table: TOML assigns a
  // key to the last table header above it.
  info.insert(info.find("[markers]"), "\"9\" = \"宅地\"\n");
  Survey s(info);
  const std::string pdf = s.dir.file("9.pdf");
  const CliRun refused = run_cli({"drawing", s.sima, "--lot", "9", "--pdf", pdf});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("隣接地の地番"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // The draft is written despite the missing neighbour.
  EXPECT_EQ(run_cli({"drawing", s.sima, "--lot", "9", "--draft", "--pdf", pdf}).status, 0);
  std::filesystem::remove(pdf);
  // A new directory whose info names neighbour lot 10, with SX1,SX2 as its value.
  Survey typed(info + "[neighbours]\n\"10\" = \"SX1,SX2\"\n");
  const std::string typed_pdf = typed.dir.file("9.pdf");
  const CliRun drawn = run_cli({"drawing", typed.sima, "--lot", "9", "--pdf", typed_pdf});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  if (have("pdftotext")) {
    EXPECT_NE(pdf_text(typed_pdf).find("10"), std::string::npos);
  }
}

}  // namespace
}  // namespace kelvara
