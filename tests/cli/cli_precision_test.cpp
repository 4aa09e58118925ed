/*
 * Tests the tally, precision-text and print precision commands against one small district file.
 * tally and precision-text run through run_cli, which reports the exit status, stdout and stderr.
 * print_precision is called directly with a Context and a RecordingPrinter so its printer
 * operations can be compared one by one. Each of the three commands refuses --regno-order with the
 * same message, exits with a failure and produces no output.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/cli_commands.h"
#include "platform/cp932.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

// Two ordinary lots of 100 and 50 m², a road and a national road of 50 m² each.
std::string district(const testing::TempDir& dir) {
  // Lot 1 is the 10 by 10 square 1-2-3-4, so 100 m². Lots 2 and 3 share the ring 1-2-6-5 of 10 by
  // 5, so 50 m² each. Lot 4 is 5-6-3-4, also 50 m². The total is 250.
  return testing::write_sima(
      dir, "d.SIM",
      {"A01,1,K1,0,0,",  "A01,2,K2,10,0,", "A01,3,K3,10,10,", "A01,4,K4,0,10,", "A01,5,K5,0,5,",
       "A01,6,K6,10,5,", "D00,1,1,1,",     "B01,1,K1,",       "B01,2,K2,",      "B01,3,K3,",
       "B01,4,K4,",      "D00,2,2,1,",     "B01,1,K1,",       "B01,2,K2,",      "B01,6,K6,",
       "B01,5,K5,",      "D00,3,道1,1,",   "B01,1,K1,",       "B01,2,K2,",      "B01,6,K6,",
       "B01,5,K5,",      "D00,4,国道1,1,", "B01,5,K5,",       "B01,6,K6,",      "B01,3,K3,",
       "B01,4,K4,"});
}

// The refusal text written to stderr when --regno-order is given.
const std::string kNameOrderFirst =
    "名称順並替えにチェックを入れ、ＳＩＭＡファイルを読み直してください\n";

TEST(CliPrecision, TallyInBothVariants) {
  testing::TempDir dir;
  const std::string path = district(dir);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The table variant pads names with full-width spaces. With --merge-roads the national road's
  // lot and area go into 道, giving 2 and 100. The text variant keeps 道 and 国道 apart even with
  // --merge-roads and labels ordinary lots 普通地番. The total row is 4 lots and 250 in every case.
  const Case cases[] = {
      {{"--variant", "table"},
       "通常地目　　　　　　\t2\t150\n道　　　　　　　　　\t1\t50\n国道　　　　　　　　\t1\t50\n"
       "total\t4\t250\n"},
      {{"--variant", "table", "--merge-roads"},
       "通常地目　　　　　　\t2\t150\n道　　　　　　　　　\t2\t100\ntotal\t4\t250\n"},
      {{"--variant", "text", "--merge-roads"},
       "普通地番\t2\t150\n道\t1\t50\n国道\t1\t50\ntotal\t4\t250\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"tally", path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  const CliRun refused = run_cli({"tally", "--variant", "text", "--regno-order", path});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, kNameOrderFirst);
}

TEST(CliPrecision, PrecisionTextAnswersAndOutputs) {
  testing::TempDir dir;
  const std::string path = district(dir);
  // Rows end in CRLF, and the closing row puts the lot count 4 and the area 250 before its quoted
  // label.
  const std::string rows = "普通地番,2,150\r\n道,1,50\r\n国道,1,50\r\n4,250,'筆合計　集計面積\r\n";
  struct Case {
    std::vector<std::string> outer;
    std::string text;
  };
  const Case cases[] = {
      {{}, rows + ",250,'外周面積\r\n"},  // the box's default
      {{"--outer", "260.125m2"}, rows + ",260.125,'外周面積\r\n"},
      {{"--outer", ""}, "\r\n"},  // a cancelled box
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"precision-text", path, "-o", "-"};
    args.insert(args.end(), c.outer.begin(), c.outer.end());
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Stdout is compared against CP932 bytes, so the text is written in that encoding.
    EXPECT_EQ(run.out, encode_cp932(c.text).bytes);
  }

  const CliRun file = run_cli({"precision-text", path, "-o", dir.file("p.txt")});
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(testing::read_cp932(dir.file("p.txt")), cases[0].text);

  // A missing folder fails with status 1, and the error names the path asked for.
  const CliRun unwritable = run_cli({"precision-text", path, "-o", dir.file("no/p.txt")});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find(dir.file("no/p.txt")), std::string::npos);

  const CliRun refused = run_cli({"precision-text", "--regno-order", path, "-o", "-"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, kNameOrderFirst);
}

// print precision's own printer set-up is the print command's; the settings are this one's.
TEST(CliPrecision, PrintPrecisionTakesTheDialogsLoadedTextsUnlessGiven) {
  testing::TempDir dir;
  auto loaded = testing::load_path(district(dir));
  ScriptedServices platform;
  std::ostringstream out;
  std::ostringstream err;
  // Each call builds a fresh Context and RecordingPrinter but shares out and err, so err must stay
  // empty across runs.
  const auto run = [&](const cli::Options& options) {
    cli::Context ctx{
        options,        out,     err, *loaded->store, loaded->outcome.rows, loaded->list,
        MainSettings{}, platform};
    RecordingPrinter printer;
    EXPECT_EQ(cli::print_precision(ctx, printer), cli::kDone);
    return printer.ops;
  };
  cli::Options defaults;
  std::vector<std::string> plain = run(defaults);
  // The district line of the prompts is too long for the body face: a smaller one for it.
  ASSERT_EQ(plain.size(), 37u);
  EXPECT_EQ(plain[14], "font-size 11");
  EXPECT_EQ(plain[15],
            "line 　　　　　　　　地区名　　年度を選択してください　"
            "市町名を選択してください地区を入力してください。");
  EXPECT_EQ(plain[16], "font-size 13");
  // Index 16 is erased before 14 so that 14 still names the first font-size op.
  plain.erase(plain.begin() + 16);
  plain.erase(plain.begin() + 14);
  EXPECT_EQ(plain[18],
            "line 　　　　　　　　通常地目　　     2" + std::string(10, ' ') + "150.0000000");
  // With no outer area given, the outer total is the summed 250.
  EXPECT_EQ(plain[24],
            "line 　　　　　　　　外周面積の合計" + std::string(4 + 10, ' ') + "250.0000000");
  EXPECT_EQ(plain[29], "line 　　　　　　　　作成年月日　　　　　　　作成日を選択入力してください");
  EXPECT_EQ(plain[31], "line 　　　　　　　　記入者　　　　　　　　　記入者を選択入力してください");
  EXPECT_EQ(plain[33], "line 　　　　　　　　点検者＝主任技術者　　　点検者を選択入力してください");

  cli::Options given;
  given.year = "令和8年";
  given.city = "町";
  given.district = "東地区";
  given.outer = "260";
  given.date = "令和8年 12月 13日";
  // An empty writer prints nothing after the label rather than the prompt text shown with
  // defaults.
  given.writer = "";
  given.checker = "検査";
  given.merge_roads = true;
  const std::vector<std::string> set = run(given);
  // That is 37 ops less the two font changes less the 国道 row merged into 道, leaving 34.
  ASSERT_EQ(set.size(), 34u);
  EXPECT_EQ(set[14], "line 　　　　　　　　地区名　　令和8年　町東地区");
  EXPECT_EQ(set[19],
            "line 　　　　　　　　道　　　　　     2" + std::string(10, ' ') + "100.0000000");
  // The difference line shows 10, which is the given 260 less the summed 250.
  EXPECT_EQ(set[25], "line 　　　　　　　　　　較差　　" + std::string(6 + 11, ' ') + "10.0000000");
  EXPECT_EQ(set[28], "line 　　　　　　　　作成年月日　　　　　　　令和8年 12月 13日");
  EXPECT_EQ(set[30], "line 　　　　　　　　記入者　　　　　　　　　");
  EXPECT_EQ(set[32], "line 　　　　　　　　点検者＝主任技術者　　　検査");
  EXPECT_EQ(err.str(), "");

  cli::Options regno;
  regno.regno_order = true;
  cli::Context refused{regno,
                       out,
                       err,
                       *loaded->store,
                       loaded->outcome.rows,
                       loaded->list,
                       MainSettings{false, true, "50", "", ""},
                       platform};
  // Messages are echoed to err so the refusal text can be checked. The printer must record no ops
  // and the call must return kFailed.
  platform.messages.echo = &err;
  RecordingPrinter untouched;
  EXPECT_EQ(cli::print_precision(refused, untouched), cli::kFailed);
  EXPECT_TRUE(untouched.ops.empty());
  EXPECT_EQ(err.str(), kNameOrderFirst);
}

}  // namespace
}  // namespace kelvara
