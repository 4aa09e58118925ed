// kelvara-cli divide: the survey written with the pieces and the table of areas, and every
// refusal with nothing written.
#include <gtest/gtest.h>

#include <filesystem>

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
  };
  const std::string original = read_bytes(in);
  for (const Refusal& c : cases) {
    const CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.says << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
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

}  // namespace
}  // namespace kelvara::testing
