// kelvara-cli divide: the survey written with the pieces and the table of areas, and every
// refusal with nothing written.
#include <gtest/gtest.h>

#include <filesystem>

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
  }
  EXPECT_EQ(read_bytes(in), original);
}

}  // namespace
}  // namespace kelvara::testing
