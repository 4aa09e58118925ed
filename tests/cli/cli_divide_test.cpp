// kelvara-cli divide: the survey written with the pieces and the table of areas, and every
// refusal with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/parcel_list.h"
#include "drawing/info.h"
#include "tests/division/division_fixtures.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara::testing {
namespace {

TEST(DivideCommand, WritesTheSurveyAndTheTable) {
  TempDir dir;
  const std::string in = write_sima(dir, "two.SIM", sima_lines(kTwoPts, kTwoLots));
  const std::string out = dir.file("out.SIM");
  const CliRun run = run_cli({"divide", in, "--lot", "101", "--area", "150", "--parallel", "K1,K2",
                              "--land-category", "宅地", "--registered", "600.5", "-o", out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("1200.000000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("150.000000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("公差内"), std::string::npos) << run.out;  // 0.5 m² within 甲二
  const auto back = load_path(out);
  EXPECT_EQ(back->store->parcel_count, 3);
}

TEST(DivideCommand, RefusalsWriteNothing) {
  TempDir dir;
  const std::string in = write_sima(dir, "two.SIM", sima_lines(kTwoPts, kTwoLots));
  const std::string u =
      write_sima(dir, "u.SIM", sima_lines(kUPts, {{"8", {1, 2, 3, 4, 5, 6, 7, 8}}}));
  const std::string twin = write_sima(
      dir, "twin.SIM", sima_lines(kTwoPts, {{"101", {1, 2, 3, 4}}, {"101", {2, 5, 6, 3}}}));
  // A bow tie: its boundary crosses itself, so it has no area to divide.
  const std::string bow = write_sima(dir, "bow.SIM", sima_lines(kTwoPts, {{"101", {1, 3, 2, 4}}}));
  const std::string out = dir.file("out.SIM");
  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Refusal> cases = {
      {{"divide", in, "--lot", "101", "--area", "600", "--parallel", "K1,K2", "-o", out},
       1,
       "より小さく"},
      {{"divide", in, "--lot", "101", "--area", "0", "--parallel", "K1,K2", "-o", out},
       1,
       "0 より大きく"},
      {{"divide", in, "--lot", "999", "--area", "10", "--parallel", "K1,K2", "-o", out},
       1,
       "画地 999"},
      {{"divide", in, "--lot", "101", "--area", "10", "--parallel", "K1,K9", "-o", out},
       1,
       "点 K9"},
      {{"divide", in, "--lot", "101", "--area", "10", "--parallel", "K1,K1", "-o", out},
       1,
       "同じ位置"},
      {{"divide", in, "--lot", "101", "--area", "10", "--through", "K1", "--toward", "K3", "-o",
        out},
       1,
       "隣の角"},
      {{"divide", in, "--lot", "101", "--area", "10", "--through", "K5", "--toward", "K2", "-o",
        out},
       1,
       "角ではありません"},
      {{"divide", u, "--lot", "8", "--area", "30", "--parallel", "X1,X2", "-o", out}, 1, "一続き"},
      {{"divide", in, "--lot", "101", "--area", "10", "--parallel", "K1,K2", "-o", in, "--force"},
       1,
       "読み込んだ"},
      {{"divide", in, "--lot", "101", "--area", "10", "--parts", "2", "--parallel", "K1,K2", "-o",
        out},
       2,
       "どちらか一つ"},
      {{"divide", in, "--lot", "101", "--area", "abc", "--parallel", "K1,K2", "-o", out},
       2,
       "数で指定"},
      {{"divide", in, "--lot", "101", "--area", "10", "--parallel", "K1,K2", "--point-names", "A,B",
        "-o", out},
       1,
       "コンマ"},
      {{"divide", in, "--lot", "101", "--parts", "2", "--through", "K1", "--toward", "K2", "-o",
        out},
       2,
       "--parallel か --perpendicular"},
      {{"divide", in, "--lot", "101", "--parts", "0", "--parallel", "K1,K2", "-o", out},
       2,
       "2 以上 100 以下"},
      {{"divide", in, "--lot", "101", "--area", "10", "--parallel", "K1,K2", "--registered", "1e12",
        "-o", out},
       2,
       "小数 2 桁まで"},
      {{"divide", in, "--lot", "101", "--area", "10", "--parallel", "K1,K2", "--registered",
        "600.555", "-o", out},
       2,
       "小数 2 桁まで"},
      {{"divide", in, "--lot", "101", "--area", "1e308", "--parallel", "K1,K2", "-o", out},
       1,
       "以上 は画地"},
      {{"divide", in, "--lot", "101", "--area", "150", "--parallel", "K1,K2", "--names", "😀", "-o",
        out},
       1,
       "Shift_JIS"},
      {{"divide", in, "--lot", "101", "--area", "150", "--parallel", "K1,K2", "--point-names", "😀",
        "-o", out},
       1,
       "Shift_JIS"},
      {{"divide", in, "--lot", "101", "--area", "599.95", "--parallel", "K1,K2", "-o", out},
       1,
       "--allow-sliver"},
      {{"divide", in, "--lot", "101", "--area", "150.004", "--parallel", "K1,K2", "--land-category",
        "宅地", "-o", out},
       1,
       "0.01 m² 単位"},
      {{"divide", twin, "--lot", "101", "--area", "150", "--parallel", "K1,K2", "-o", out},
       1,
       "2 つあります"},
      {{"divide", bow, "--lot", "101", "--area", "50", "--parallel", "K1,K2", "-o", out},
       1,
       "境界の交差"},
  };
  const std::string original = read_bytes(in);
  for (const Refusal& c : cases) {
    const CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.says << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.find("0000000000"), std::string::npos) << run.err;  // no 309 digits
    EXPECT_FALSE(std::filesystem::exists(fs_path(out))) << c.says;
    EXPECT_FALSE(std::filesystem::exists(fs_path(dir.file("out.drawing.toml")))) << c.says;
  }
  EXPECT_EQ(read_bytes(in), original);
}

// The pieces' drawing information beside the divided survey: the lot before the division and its
// registered area, the pieces with the lot's land category, the new corners to be marked; taken
// from the survey's own file, and a file already beside the output updated, never replaced.
TEST(DivideCommand, RecordsTheLotBeforeTheDivisionForTheDrawing) {
  TempDir dir;
  const std::string in = write_sima(dir, "two.SIM", sima_lines(kTwoPts, kTwoLots));
  write_bytes(dir, "two.drawing.toml",
              "district = \"試験市試験町\"\nzone = 9\nsurveyed = 2026-11-20\n"
              "drawn = 2026-11-25\napplicant = \"山田太郎\"\nauthor = \"高橋次郎\"\n"
              "[land_category]\n\"101\" = \"宅地\"\n[markers]\nK1 = \"金属標\"\n");
  const std::string out = dir.file("out.SIM");
  const std::string info = dir.file("out.drawing.toml");
  const CliRun run = run_cli({"divide", in, "--lot", "１０１", "--area", "150", "--parallel",
                              "K1,K2", "--registered", "600.5", "-o", out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(info), std::string::npos) << run.err;
  drawing::InfoRead read = drawing::read_info(info);
  ASSERT_TRUE(read.info) << read.error;
  EXPECT_EQ(read.info->divided_lot, "101");
  EXPECT_EQ(read.info->divided_area, "600.50");
  EXPECT_EQ(read.info->author, "高橋次郎");
  EXPECT_EQ(read.info->markers.at("K1"), "金属標");
  EXPECT_EQ(read.info->land_category.at("②"), "宅地");
  EXPECT_EQ(read.info->markers.size(), 3u);  // K1 and the two new corners, unmarked
  // The drawing of the pieces has everything it needs from the file.
  const CliRun drawn =
      run_cli({"drawing", out, "--lot", "101", "--lot", "②", "--pdf", dir.file("pieces.pdf")});
  EXPECT_EQ(drawn.status, 0) << drawn.err;

  // Divided again: the surveyor's own entries stay, the pieces are the new ones.
  std::string edited = read_bytes(info);
  edited.replace(edited.find("高橋次郎"), std::string("高橋次郎").size(), "佐藤花子");
  write_bytes(dir, "out.drawing.toml", edited);
  const CliRun again = run_cli({"divide", in, "--lot", "101", "--area", "200", "--parallel",
                                "K1,K2", "--names", "101-1,101-2", "-o", out, "--force"});
  ASSERT_EQ(again.status, 0) << again.err;
  read = drawing::read_info(info);
  ASSERT_TRUE(read.info) << read.error;
  EXPECT_EQ(read.info->author, "佐藤花子") << again.err;
  EXPECT_EQ(read.info->divided_lot, "101");
  EXPECT_EQ(read.info->divided_area, "600.50");  // the same lot: its registered area stays
  EXPECT_EQ(read.info->land_category.at("101-2"), "宅地");
  // Another lot: the area recorded for the first is no longer the lot's.
  ASSERT_EQ(run_cli({"divide", in, "--lot", "102", "--area", "100", "--parallel", "K2,K5", "-o",
                     out, "--force"})
                .status,
            0);
  read = drawing::read_info(info);
  ASSERT_TRUE(read.info) << read.error;
  EXPECT_EQ(read.info->divided_lot, "102");
  EXPECT_EQ(read.info->divided_area, "");

  // A file beside the output that cannot be read is the user's: nothing is written at all.
  write_bytes(dir, "out.drawing.toml", "zone = 99\n");
  std::filesystem::remove(fs_path(out));
  const CliRun refused =
      run_cli({"divide", in, "--lot", "101", "--area", "150", "--parallel", "K1,K2", "-o", out});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("キー「zone」"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(fs_path(out)));
  EXPECT_EQ(read_bytes(info), "zone = 99\n");
}

// The 地積 is what a client asks for: with the land category (given, or the lot's entry in the
// survey's information file) the piece registers exactly as asked, 150.00 for 150 of 宅地.
TEST(DivideCommand, TheLandCategoryMakesThePieceRegisterAsAsked) {
  TempDir dir;
  // A lot turned off the grid, so that the nearest millimetre places miss 150 by a few mm².
  const std::vector<Pt> pts = {{"A1", -100.000, 200.000},
                               {"A2", -91.217, 232.714},
                               {"A3", -72.031, 227.568},
                               {"A4", -80.813, 194.853}};
  const std::string in = write_sima(dir, "skew.SIM", sima_lines(pts, {{"3", {1, 2, 3, 4}}}));
  for (const bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "地目 from the information file" : "--land-category");
    std::vector<std::string> args = {"divide",
                                     in,
                                     "--lot",
                                     "3",
                                     "--area",
                                     "150",
                                     "--perpendicular",
                                     "A1,A2",
                                     "-o",
                                     dir.file("out.SIM"),
                                     "--force"};
    if (from_file) {
      write_bytes(dir, "skew.drawing.toml", "[land_category]\n\"3\" = \"宅地\"\n");
    } else {
      args.insert(args.end(), {"--land-category", "宅地"});
    }
    std::filesystem::remove(fs_path(dir.file("out.drawing.toml")));
    const CliRun run = run_cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto back = load_path(dir.file("out.SIM"));
    const double area = std::fabs(parcel_signed_area(*back->store, 1));
    EXPECT_GE(area, 150.0) << run.out;
    EXPECT_LT(area, 150.01) << run.out;
    EXPECT_NE(run.out.find("地目 宅地"), std::string::npos) << run.out;
  }
}

// The survey's own information file is the surveyor's: an output whose information file would
// be that one (s.new beside s.SIM) is refused, and nothing is written.
TEST(DivideCommand, NeverWritesTheSourcesInformationFile) {
  TempDir dir;
  const std::string in = write_sima(dir, "s.SIM", sima_lines(kTwoPts, kTwoLots));
  const std::string own = write_bytes(dir, "s.drawing.toml", "author = \"高橋次郎\"\n");
  const CliRun run = run_cli({"divide", in, "--lot", "101", "--area", "150", "--parallel", "K1,K2",
                              "-o", dir.file("s.new")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("元の情報ファイルは書き換えません"), std::string::npos) << run.err;
  EXPECT_EQ(read_bytes(own), "author = \"高橋次郎\"\n");
  EXPECT_FALSE(std::filesystem::exists(fs_path(dir.file("s.new"))));
}

// A division done again: the marks recorded for its new corners stay only where the corner
// stays; a corner that moves (or a point gone by another name) loses its mark, and is named.
TEST(DivideCommand, RedoingADivisionDropsTheMarksOfMovedPoints) {
  TempDir dir;
  const std::string in = write_sima(dir, "two.SIM", sima_lines(kTwoPts, kTwoLots));
  const std::string out = dir.file("out.SIM");
  const std::string info = dir.file("out.drawing.toml");
  const auto divide = [&](const char* area, const char* prefix) {
    return run_cli({"divide", in, "--lot", "101", "--area", area, "--parallel", "K1,K2",
                    "--point-names", prefix, "-o", out, "--force"});
  };
  const auto mark = [&] {  // the surveyor records the stakes set at N1 and N2
    std::string text = read_bytes(info);
    for (const char* name : {"N1", "N2"}) {
      const std::string key = "\"" + std::string(name) + "\" = \"\"";
      ASSERT_NE(text.find(key), std::string::npos) << text;
      text.replace(text.find(key), key.size(),
                   "\"" + std::string(name) + "\" = \"コンクリート杭\"");
    }
    write_bytes(dir, "out.drawing.toml", text);
  };
  ASSERT_EQ(divide("150", "N").status, 0);
  mark();
  const CliRun same = divide("150", "N");  // the same corners: the stakes hold
  ASSERT_EQ(same.status, 0) << same.err;
  drawing::InfoRead read = drawing::read_info(info);
  ASSERT_TRUE(read.info) << read.error;
  EXPECT_EQ(read.info->markers.at("N1"), "コンクリート杭");
  const CliRun moved = divide("300", "N");  // N1 and N2 move 5 m
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_NE(moved.err.find("点 N1 は分筆で位置が変わった"), std::string::npos) << moved.err;
  read = drawing::read_info(info);
  ASSERT_TRUE(read.info) << read.error;
  EXPECT_EQ(read.info->markers.at("N1"), "");
  EXPECT_EQ(read.info->markers.at("N2"), "");
  mark();
  const CliRun renamed = divide("300", "Q");  // the same places under other names
  ASSERT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_NE(renamed.err.find("点 N2 は分筆後のファイルにない"), std::string::npos) << renamed.err;
  read = drawing::read_info(info);
  ASSERT_TRUE(read.info) << read.error;
  EXPECT_EQ(read.info->markers.at("N1"), "");
}

}  // namespace
}  // namespace kelvara::testing
