/*
 * Runs the area-list and clip commands on a fixture survey written to a temporary directory, and
 * checks exit status, standard output and standard error. area-list must give the same bytes in a
 * file as on standard output ("-o -"), while an unwritable path exits 1 and names the path. clip
 * prints the chosen rows in row order and exits 1 when no lot is selected or none matches.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/reports/fixture.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

TEST(CliArea, AreaListFileAndStandardOutputGiveTheSameBytes) {
  testing::TempDir dir;
  const auto sima = testing::write_sima(dir, "a.SIM", testing::report_fixture());
  // Lines end in CRLF, so a change in line endings fails both byte comparisons.
  const std::string expected = "3,12,50.0000000\r\n5,12-1,100.0000000\r\n1234567,9,0.0000000\r\n";

  const CliRun to_file = run_cli({"area-list", "--regno-order", "-o", dir.file("out.txt"), sima});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(testing::read_bytes(dir.file("out.txt")), expected);
  const CliRun to_stdout = run_cli({"area-list", "--regno-order", "-o", "-", sima});
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_stdout.out, expected);

  // A second -o takes the place of the first, with a warning: only one file is written.
  const CliRun twice =
      run_cli({"area-list", "-o", dir.file("first.txt"), "-o", dir.file("second.txt"), sima});
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.err, "kelvara-cli: -o が 2 回以上指定されています。最後の「" +
                           dir.file("second.txt") + "」を使います\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("first.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("second.txt")));

  // The directory "missing" is never created in the temporary directory, so opening this path
  // fails.
  const std::string unwritable = dir.file("missing/out.txt");
  const CliRun failed = run_cli({"area-list", "-o", unwritable, sima});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(unwritable), std::string::npos);
}

TEST(CliArea, ClipPrintsTheCopiedRowsOrRefuses) {
  testing::TempDir dir;
  const auto sima = testing::write_sima(dir, "a.SIM", testing::report_fixture());
  const CliRun two = run_cli({"clip", "--rows", "3,1", sima});
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.out,
            "     1   9               0.0000000\r\n"
            "     3   12-1          100.0000000\r\n");
  EXPECT_EQ(two.err, "");

  const CliRun none = run_cli({"clip", sima});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "対象地番をクリックしてください\n");
  EXPECT_EQ(run_cli({"clip", "--name", "no such lot", sima}).status, 1);
}

}  // namespace
}  // namespace kelvara
