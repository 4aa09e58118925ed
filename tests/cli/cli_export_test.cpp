/*
 * Drives the export and plot-text commands over the example survey written to a temporary SIMA
 * file, and compares their output byte for byte, CRLF line endings included. Export must select
 * lots through --rows or --all and refuse to overwrite without --force. It treats bad renumbering
 * start numbers as usage errors with exit 2. It refuses with exit 1 a renumbering that would run
 * past the highest point number, writing nothing in each refusal.
 */
#include <gtest/gtest.h>

#include "sima_export/sima_writer.h"
#include "tests/sima_export/example_data.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

TEST(CliExport, WritesTheFileOrStandardOutput) {
  testing::TempDir dir;
  const auto sima = testing::write_sima(dir, "in.SIM", testing::kExampleSurvey);
  const std::string out = dir.file("out.SIM");
  // One selected row written to a file; the success message goes to standard error.
  const CliRun run = run_cli({"export", "--rows", "1", "--range", "0", "-o", out, sima});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "登録しました\n");
  EXPECT_EQ(
      testing::read_bytes(out),
      testing::crlf_lines({"Z00,,", "G00,01,", "A00,", "A01,3,K3,100.500,-20.250,0.000,",
                           "A01,7,K7,101.000,-19.000,0.000,", "A99,", "Z00,,", "D00,1,12-1,1,",
                           "B01,3,K3,", "B01,7,K7,", "B01,3,K3,", "D99,", "Z00,"}));

  // --renumber numbers points from 101 and parcels from 7. K3 becomes 101 and K7 becomes 102, in
  // the B01 records too, and parcel 1 becomes D00,7.
  const CliRun renumbered =
      run_cli({"export", "--all", "--range", "0", "--renumber", "--point-start", "101",
               "--parcel-start", "7", "-o", "-", sima});
  EXPECT_EQ(renumbered.status, 0);
  EXPECT_EQ(
      renumbered.out,
      testing::crlf_lines({"Z00,,", "G00,01,", "A00,", "A01,101,K3,100.500,-20.250,0.000,",
                           "A01,102,K7,101.000,-19.000,0.000,", "A99,", "Z00,,", "D00,7,12-1,1,",
                           "B01,101,K3,", "B01,102,K7,", "B01,101,K3,", "D99,", "Z00,"}));
}

TEST(CliExport, RefusesWithoutSelectionExistingFileOrBadStartNumbers) {
  testing::TempDir dir;
  const auto sima = testing::write_sima(dir, "in.SIM", testing::kExampleSurvey);
  const auto old = testing::write_bytes(dir, "old.SIM", "old");

  // Neither --rows nor --all: refused with exit 1 before anything is written.
  const CliRun no_rows = run_cli({"export", "-o", "-", sima});
  EXPECT_EQ(no_rows.status, 1);
  EXPECT_EQ(no_rows.err, "対象地番をクリックしてください\n");

  const CliRun exists = run_cli({"export", "--all", "-o", old, sima});
  EXPECT_EQ(exists.status, 1);
  EXPECT_NE(exists.err.find(old), std::string::npos);
  EXPECT_EQ(testing::read_bytes(old), "old");
  EXPECT_EQ(run_cli({"export", "--all", "--force", "-o", old, sima}).status, 0);
  // --force replaces the file with the export, whose first record ends in CRLF.
  EXPECT_EQ(testing::read_bytes(old).substr(0, 7), "Z00,,\r\n");

  struct Case {
    std::vector<std::string> options;
    std::string err;
  };
  // Exact standard-error text per case; when both start numbers are out of range, both lines are
  // printed, point first. 490000 is one past the point limit and 40001 one past the parcel limit.
  // A non-number parcel start fails even without --renumber.
  const Case cases[] = {
      {{"--renumber", "--point-start", "490000"},
       "座標登録開始番号は、1以上　489999以下にしてください\n"},
      {{"--renumber", "--point-start", "0", "--parcel-start", "40001"},
       "座標登録開始番号は、1以上　489999以下にしてください\n"
       "画地登録開始番号は、1以上　40000以下にしてください\n"},
      {{"--parcel-start", "x"}, "画地登録開始番号は、1以上　40000以下にしてください\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"export", "--all", "-o", dir.file("new.SIM"), sima};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
  }
  // None of the usage errors created the output.
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.SIM")));
  // The highest start the options take, with more points than numbers are left below
  // 499,999: the file could not be loaded back whole.
  std::vector<std::string> many;
  // 10,002 points: starting at 489,999, the last takes 489,999 + 10,001 = 500,000, one past
  // 499,999. The three B01 records make one parcel.
  for (int p = 1; p <= 10'002; ++p) many.push_back("A01," + std::to_string(p) + ",P,1,2,");
  for (const char* record : {"D00,1,1,1,", "B01,1,", "B01,2,", "B01,3,"}) many.push_back(record);
  const auto big = testing::write_sima(dir, "many.SIM", many);
  const CliRun past = run_cli({"export", "--all", "--renumber", "--point-start", "489999",
                               "--range", "1e9", "-o", dir.file("new.SIM"), big});
  EXPECT_EQ(past.status, 1);
  // The writer's own error constant, followed by a newline.
  EXPECT_EQ(past.err, std::string(kSimaPointNumbersTooLarge) + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.SIM")));
  // Without renumbering the point start is not checked.
  EXPECT_EQ(run_cli({"export", "--all", "--point-start", "0", "-o", "-", sima}).status, 0);
}

TEST(CliPlotText, PrintsThePlotText) {
  testing::TempDir dir;
  const auto sima = testing::write_sima(dir, "in.SIM", testing::kExampleSurvey);
  // The expected plot text is spelled out whole: CRLF on the first two records, LF after them, and
  // coordinates without trailing zeros.
  const CliRun run = run_cli({"plot-text", "--name", "12-1", "--label", "P", sima});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Z00,NEW_SIMA\r\nG00,01,P,\r\nA01,3,K3,100.5,-20.25,0,\nA01,7,K 7,101,-19,0,\n"
            "D00,1,12-1,1,\nB01,3\nB01,7\nB01,3\nZ00,\n");
  // Without --name no lot is selected, and the message is the same one export gives.
  const CliRun unselected = run_cli({"plot-text", sima});
  EXPECT_EQ(unselected.status, 1);
  EXPECT_EQ(unselected.err, "対象地番をクリックしてください\n");
}

}  // namespace
}  // namespace kelvara
