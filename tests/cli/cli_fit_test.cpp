// fit: a survey in a site's own frame fitted onto the same points in the plane rectangular
// system, its residuals, the point to check, and the survey written in the target's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

#include "core/numeric.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

// A survey's points and parcels as SIMA lines, each point moved by `move`.
template <typename Move>
std::vector<std::string> survey_lines(const SurveyStore& s, Move move) {
  // Builds a minimal SIMA text from a loaded store: header records, one A01 record per point that
  // has coordinates, numbered as in the store, then each parcel's vertices as B01 records. `move`
  // receives the blank-trimmed name and the stored coordinates and returns the coordinates to
  // write, to three decimals. The names are written untrimmed.
  std::vector<std::string> lines = {"G00,01,", "A00,"};
  for (std::int32_t p = 1; p <= s.max_point_no; ++p) {
    const auto i = SurveyStore::idx(p);
    // Points without coordinates are left out, but each kept point keeps its own number, so
    // numbering matches the store.
    if (s.pt_state[i] == kNoCoordinate) continue;
    const auto [x, y] = move(std::string(trim_blanks(s.pt_name[i])), s.pt_x[i], s.pt_y[i]);
    lines.push_back("A01," + std::to_string(p) + "," + s.pt_name[i] + "," + fmt_fixed(x, 0, 3) +
                    "," + fmt_fixed(y, 0, 3) + ",,");
  }
  lines.push_back("A99,");
  for (std::int32_t k = 1; k <= s.parcel_count; ++k) {
    const auto q = SurveyStore::idx(k);
    lines.push_back("D00," + std::to_string(k) + "," + std::string(trim_blanks(s.parcel_label[q])) +
                    ",1,");
    // parcel_first..parcel_last is an inclusive range into the vertex list, and vertex_pt maps
    // each vertex to its point number.
    for (std::int32_t v = s.parcel_first[q]; v <= s.parcel_last[q]; ++v) {
      const std::int32_t p = s.vertex_pt[SurveyStore::idx(v)];
      lines.push_back("B01," + std::to_string(p) + "," + s.pt_name[SurveyStore::idx(p)] + ",");
    }
    lines.push_back("D99,");
  }
  return lines;
}

// The rows of the fit's tsv: the points by name (their fields), and the figures by key.
struct FitTsv {
  // The first line: the column titles.
  std::string header;
  // Point rows keyed by name. The name is kept as field 0, so indices follow the header: 1 and 2
  // are the fitted X and Y, 5 the residual, 6 the verdict.
  std::map<std::string, std::vector<std::string>> points;
  // Rows after the blank line: the key is field 0 and the value field 1.
  std::map<std::string, std::string> figures;
};

// Splits each row on tabs. The first blank line switches from point rows to figure rows for the
// rest of the text.
FitTsv read_tsv(const std::string& text) {
  FitTsv t;
  std::istringstream in(text);
  std::string line;
  std::getline(in, t.header);
  bool figures = false;
  while (std::getline(in, line)) {
    if (line.empty()) {
      figures = true;
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    // getline yields no final empty cell after a trailing tab, so one is added to keep a row with
    // an empty last column at full width.
    if (line.back() == '\t') fields.emplace_back();
    if (figures) {
      t.figures[fields.at(0)] = fields.at(1);
    } else {
      t.points[fields.at(0)] = fields;
    }
  }
  return t;
}

// std::stod throws on text that does not start with a number, failing the test.
double number(const std::string& text) { return std::stod(text); }

class CliFit : public ::testing::Test {
 protected:
  // Loads the district file as the public frame and writes the site-frame survey from it, so
  // source and target share point names and numbering.
  void SetUp() override {
    public_frame = testing::load_path(testing::field_district_path(), false);
    ASSERT_EQ(public_frame->outcome.status, LoadStatus::kLoaded);
    target = testing::field_district_path();
    // The site frame: the public coordinates turned back by the transform the fit must find
    // (public = scale·R(θ)·site + shift), one point misread by 15 cm.
    const double t = kDegrees * std::numbers::pi / 180;
    const double a = kScale * std::cos(t), b = kScale * std::sin(t);
    source = testing::write_sima(
        dir, "現場.SIM",
        survey_lines(*public_frame->store, [&](const std::string& name, double x, double y) {
          const double dx = x - kShiftX, dy = y - kShiftY;
          // This inverts public − shift = [a −b; b a]·site: site = [a b; −b a]·(public − shift) /
          // (a² + b²), with a = s·cos θ and b = s·sin θ.
          const double det = a * a + b * b;
          std::pair<double, double> site{(a * dx + b * dy) / det, (-b * dx + a * dy) / det};
          // The 0.15 is added in the site frame; scaled by 1.0002 it is still about 0.15 m in the
          // public frame. The later bounds rely on this: a residual over 0.14 and an applied miss
          // under 0.16.
          if (name == kBlunder) site.first += 0.15;
          return site;
        }));
  }
  static constexpr double kDegrees = -123.456;
  static constexpr double kScale = 1.0002;
  static constexpr double kShiftX = -38000.0;
  static constexpr double kShiftY = 61000.0;
  // Must match a trimmed point name in the district file, since both read_tsv's keys and move's
  // name argument are trimmed.
  static constexpr const char* kBlunder = "KD-3-1.";
  testing::TempDir dir;
  std::unique_ptr<testing::Loaded> public_frame;
  std::string source, target;
};

TEST_F(CliFit, FindsTheMisreadPointAndTheTransformWithoutIt) {
  const CliRun run = run_cli({"fit", "--model", "helmert", "--format", "tsv", source, target});
  ASSERT_EQ(run.status, 0) << run.err;
  const FitTsv tsv = read_tsv(run.out);
  EXPECT_EQ(tsv.header, "点名\t変換X\t変換Y\t残差X\t残差Y\t残差\t判定");
  // Every point written to the source appears, the blunder included.
  EXPECT_EQ(tsv.points.size(), 18u);
  double largest = 0;
  std::string largest_name;
  for (const auto& [name, fields] : tsv.points) {
    // Only the blunder is marked for checking; every other point is used.
    EXPECT_EQ(fields.at(6), name == kBlunder ? "要確認" : "使用") << name;
    if (number(fields.at(5)) > largest) {
      largest = number(fields.at(5));
      largest_name = name;
    }
  }
  // The misread point must also carry the largest residual.
  EXPECT_EQ(largest_name, kBlunder);
  EXPECT_EQ(tsv.figures.at("モデル"), "helmert");
  EXPECT_EQ(tsv.figures.at("点数"), "18");
  // The warning is repeated on standard error.
  EXPECT_NE(run.err.find("要確認"), std::string::npos);

  const CliRun without = run_cli(
      {"fit", "--model", "helmert", "--exclude", kBlunder, "--format", "tsv", source, target});
  ASSERT_EQ(without.status, 0) << without.err;
  const FitTsv fitted = read_tsv(without.out);
  EXPECT_EQ(fitted.points.at(kBlunder).at(6), "除外");
  // An excluded point still gets a residual against the fit it took no part in, here about the
  // full misreading.
  EXPECT_GT(number(fitted.points.at(kBlunder).at(5)), 0.14);
  EXPECT_EQ(fitted.figures.at("点数"), "17");
  // Without the blunder, the fit recovers SetUp's transform within these tolerances, and the
  // standard deviation stays under 2 mm.
  EXPECT_NEAR(number(fitted.figures.at("縮尺")), kScale, 2e-5);
  EXPECT_NEAR(number(fitted.figures.at("回転角")), kDegrees, 0.002);
  EXPECT_NEAR(number(fitted.figures.at("移動X")), kShiftX, 0.05);
  EXPECT_NEAR(number(fitted.figures.at("移動Y")), kShiftY, 0.05);
  EXPECT_LT(number(fitted.figures.at("標準偏差")), 0.002);
  for (const auto& [name, fields] : fitted.points) {
    if (name != kBlunder) {
      EXPECT_EQ(fields.at(6), "使用") << name;
    }
  }

  // The affine model names its six coefficients; the table its model for a reader.
  const CliRun affine = run_cli(
      {"fit", "--model", "affine", "--exclude", kBlunder, "--format", "tsv", source, target});
  ASSERT_EQ(affine.status, 0) << affine.err;
  const FitTsv six = read_tsv(affine.out);
  for (const char* key : {"係数a", "係数b", "係数c", "係数d", "係数e", "係数f"})
    EXPECT_TRUE(six.figures.count(key)) << key;
  // Coefficient a must equal s·cos θ of SetUp's transform within 1e-5.
  EXPECT_NEAR(number(six.figures.at("係数a")), kScale * std::cos(kDegrees * std::numbers::pi / 180),
              1e-5);
  // Without --format tsv a table is printed, titled by its model and carrying the point-name
  // column.
  const CliRun table = run_cli({"fit", "--model", "rigid", source, target});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("剛体変換"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("点名"), std::string::npos) << table.out;
}

TEST_F(CliFit, AppliedSurveyLiesOnTheTargetAndFitsBackAsTheIdentity) {
  const std::string out = dir.file("変換後.SIM");
  const CliRun run = run_cli(
      {"fit", "--model", "helmert", "--exclude", kBlunder, "--apply", "-o", out, source, target});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto applied = testing::load_path(out, false);
  ASSERT_EQ(applied->outcome.status, LoadStatus::kLoaded);
  const SurveyStore& got = *applied->store;
  const SurveyStore& truth = *public_frame->store;
  // Same numbering and parcel count as the district file the source was made from.
  ASSERT_EQ(got.max_point_no, truth.max_point_no);
  ASSERT_EQ(got.parcel_count, truth.parcel_count);
  for (std::int32_t p = 1; p <= truth.max_point_no; ++p) {
    const auto i = SurveyStore::idx(p);
    EXPECT_EQ(trim_blanks(got.pt_name[i]), trim_blanks(truth.pt_name[i]));
    const double miss = std::hypot(got.pt_x[i] - truth.pt_x[i], got.pt_y[i] - truth.pt_y[i]);
    // The fitted points must land within 3 mm; the blunder keeps its 15 cm misreading, hence the
    // 16 cm bound.
    EXPECT_LT(miss, trim_blanks(truth.pt_name[i]) == kBlunder ? 0.16 : 0.003) << p;
  }
  for (std::int32_t k = 1; k <= truth.parcel_count; ++k) {
    const auto q = SurveyStore::idx(k);
    EXPECT_EQ(got.parcel_label[q], truth.parcel_label[q]);
    EXPECT_EQ(got.vertex_count(k), truth.vertex_count(k));
  }
  const CliRun back =
      run_cli({"fit", "--model", "helmert", "--exclude", kBlunder, "--format", "tsv", out, target});
  ASSERT_EQ(back.status, 0) << back.err;
  const FitTsv identity = read_tsv(back.out);
  // The applied points are written to the millimetre, over a district of a hundred metres.
  EXPECT_NEAR(number(identity.figures.at("縮尺")), 1.0, 1e-5);
  EXPECT_NEAR(number(identity.figures.at("回転角")), 0.0, 1e-3);
  for (const auto& [name, fields] : identity.points) {
    if (name != kBlunder) {
      EXPECT_LE(number(fields.at(5)), 0.002) << name;
    }
  }
}

TEST_F(CliFit, RefusalsWriteNothing) {
  const std::string out = dir.file("out.SIM");
  // An existing output file that must survive unchanged without --force.
  const std::string taken = testing::write_bytes(dir, "taken.SIM", "x");
  const std::string lonely = testing::write_sima(
      dir, "lonely.SIM", {"A00,", "A01,1,TH1001,1.000,2.000,,", "A01,2,XX,5.000,2.000,,", "A99,"});
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Exit 1 for refusals: an unknown excluded name, output onto either input even with --force, an
  // existing output without --force, --apply to standard output, too few points for Helmert, and
  // an affine fit with sixteen names excluded, whose message asks for 3. Exit 2 for usage errors:
  // --apply without -o, -o without --apply, an unknown or missing --model, and a single file.
  const Case cases[] = {
      {{"fit", "--model", "helmert", "--exclude", "TH1001,NOPE", "--apply", "-o", out, source,
        target},
       1,
       "NOPE"},
      {{"fit", "--model", "helmert", "--apply", "-o", source, "--force", source, target},
       1,
       "入力ファイル"},
      {{"fit", "--model", "helmert", "--apply", "-o", target, "--force", source, target},
       1,
       "入力ファイル"},
      {{"fit", "--model", "helmert", "--apply", "-o", taken, source, target}, 1, "--force"},
      {{"fit", "--model", "helmert", "--apply", "-o", "-", source, target}, 1, "標準出力"},
      {{"fit", "--model", "helmert", "--apply", "-o", out, lonely, target}, 1, "2 点以上必要"},
      {{"fit", "--model", "affine", "--exclude",
        "TH1002,ｷﾀ-201,ｷﾀ-202,HK-12',k7,K7,KD-3-1.,ｶﾞｹ-9,P1,P2,TH1012K,ﾐﾅﾐ-13,IN-1,IN-2,IN-3,IN-4",
        "--apply", "-o", out, source, target},
       1,
       "3 点以上必要"},
      {{"fit", "--model", "helmert", "--apply", source, target}, 2, "-o OUT.SIM"},
      {{"fit", "--model", "helmert", "-o", out, source, target}, 2, "--apply"},
      {{"fit", "--model", "similar", source, target}, 2, "--model"},
      {{"fit", source, target}, 2, "--model"},
      {{"fit", "--model", "rigid", source}, 2, "two SIMA files"},
  };
  for (const Case& k : cases) {
    // Labels each failure with the argument three from the end.
    SCOPED_TRACE(k.args.at(k.args.size() - 3));
    const CliRun run = run_cli(k.args);
    EXPECT_EQ(run.status, k.status) << run.err;
    EXPECT_NE(run.err.find(k.says), std::string::npos) << run.err;
    // out is the only new path the cases name, so no case may have created it.
    EXPECT_FALSE(std::filesystem::exists(testing::fs_path(out)));
  }
  EXPECT_EQ(testing::read_bytes(taken), "x");
  // The source, named as output in one case, still loads.
  EXPECT_EQ(testing::load_path(source)->outcome.status, LoadStatus::kLoaded);
}

// A fitted point that lands on a half millimetre is printed as --apply writes it: E is left out
// of a Helmert fit of scale 1.0005 and lands on (1.0005, 12345.6785).
TEST(CliFitRounding, FittedPointsArePrintedAsTheAppliedFileHoldsThem) {
  testing::TempDir dir;
  // On A–D, target = 1.0005 × source + (0, 12344.678): B's X of 2 becomes 2.001 and C's Y of 2
  // becomes 12346.679. E at (1,1) maps to (1.0005, 12345.6785), each on a half millimetre; its own
  // target point differs, so it is excluded.
  const std::string source = testing::write_sima(
      dir, "source.SIM",
      {"A00,", "A01,1,A,0.000,0.000,,", "A01,2,B,2.000,0.000,,", "A01,3,C,0.000,2.000,,",
       "A01,4,D,2.000,2.000,,", "A01,5,E,1.000,1.000,,", "A99,"});
  const std::string target =
      testing::write_sima(dir, "target.SIM",
                          {"A00,", "A01,1,A,0.000,12344.678,,", "A01,2,B,2.001,12344.678,,",
                           "A01,3,C,0.000,12346.679,,", "A01,4,D,2.001,12346.679,,",
                           "A01,5,E,1.000,12345.000,,", "A99,"});
  const std::string out = dir.file("applied.SIM");
  const CliRun table = run_cli({"fit", "--model", "helmert", "--exclude", "E", "--format", "tsv",
                                "--apply", "-o", out, source, target});
  ASSERT_EQ(table.status, 0) << table.err;
  const FitTsv fitted = read_tsv(table.out);
  // The half millimetres print as 1.001 and 12345.679, the digits the applied file must hold too.
  EXPECT_EQ(fitted.points.at("E").at(1), "1.001");
  EXPECT_EQ(fitted.points.at("E").at(2), "12345.679");
  const auto applied = testing::load_path(out, false);
  ASSERT_EQ(applied->outcome.status, LoadStatus::kLoaded);
  const SurveyStore& file = *applied->store;
  // Each point in the applied file must print in the table exactly as fmt_fixed renders its stored
  // coordinate.
  for (std::int32_t p = 1; p <= file.max_point_no; ++p) {
    const auto i = SurveyStore::idx(p);
    const auto& row = fitted.points.at(std::string(trim_blanks(file.pt_name[i])));
    EXPECT_EQ(row.at(1), fmt_fixed(file.pt_x[i], 0, 3)) << p;
    EXPECT_EQ(row.at(2), fmt_fixed(file.pt_y[i], 0, 3)) << p;
  }
}

// The source's mirror image (X and Y swapped): a Helmert fit is refused, an affine fit is made
// and named a mirror in the table, the tsv and on standard error.
TEST_F(CliFit, AMirrorImageIsRefusedOrNamed) {
  // Swapping X and Y reverses orientation, so no rotation with scale maps one set onto the other.
  const std::string swapped = testing::write_sima(
      dir, "swapped.SIM",
      survey_lines(*public_frame->store, [](const std::string&, double x, double y) {
        return std::pair<double, double>{y, x};
      }));
  // Helmert refuses with exit 1, names the mirror, and prints nothing on standard output.
  const CliRun helmert = run_cli({"fit", "--model", "helmert", target, swapped});
  EXPECT_EQ(helmert.status, 1);
  EXPECT_NE(helmert.err.find("鏡像"), std::string::npos) << helmert.err;
  EXPECT_TRUE(helmert.out.empty()) << helmert.out;
  // Affine may mirror: it succeeds and names the mirror in the table title and on standard error.
  const CliRun affine = run_cli({"fit", "--model", "affine", target, swapped});
  ASSERT_EQ(affine.status, 0) << affine.err;
  EXPECT_NE(affine.out.find("アフィン変換（鏡像）"), std::string::npos) << affine.out;
  EXPECT_NE(affine.err.find("鏡像"), std::string::npos) << affine.err;
  const CliRun tsv = run_cli({"fit", "--model", "affine", "--format", "tsv", target, swapped});
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(read_tsv(tsv.out).figures.at("鏡像"), "はい");
  // A file fitted to itself is not mirrored.
  const CliRun plain = run_cli({"fit", "--model", "affine", "--format", "tsv", target, target});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(read_tsv(plain.out).figures.at("鏡像"), "いいえ");
}

}  // namespace
}  // namespace kelvara
