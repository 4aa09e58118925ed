#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kelvara_version.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

TEST(CliList, PrintsTheRowsAndTheLoadsMessages) {
  testing::TempDir dir;
  const auto path =
      testing::write_sima(dir, "a.SIM",
                          {"A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "D00,7,2,1,",
                           "B01,1,K1,", "B01,2,K2,", "B01,3,K3,", "D00,9,1,1,", "B01,4,K4,"});
  const CliRun name = run_cli({"list", path});
  EXPECT_EQ(name.status, 0);
  EXPECT_EQ(name.out,
            "     1 １　　　　　　　　　      0.0000000\n"
            "     2 ２　　　　　　　　　     50.0000000\n"
            "  合 計" +
                std::string(15 + 10, ' ') + "50.0000000\n");
  EXPECT_EQ(name.err,
            "1         番地データに、座標ナンバー  4 を含んでいますが、座標データが有りませんので、"
            "このポイントを無視しました\n");
  const CliRun regno = run_cli({"--regno-order", "list", path});
  EXPECT_EQ(regno.out.substr(0, 7), "     7 ");
}

TEST(CliList, ExitStatusesAndUsage) {
  testing::TempDir dir;
  const auto none = testing::write_sima(dir, "none.SIM", {"D00,1,1,1,"});
  const CliRun no_points = run_cli({"list", none});
  EXPECT_EQ(no_points.status, 1);
  EXPECT_EQ(no_points.err, "simaファイルを読み込んでください\n");

  EXPECT_EQ(run_cli({"list", dir.file("missing.SIM")}).status, 1);
  EXPECT_EQ(run_cli({"list"}).status, 2);
  EXPECT_EQ(run_cli({"frobnicate", none}).status, 2);
  EXPECT_EQ(run_cli({"list", "--renumber", none}).status, 2);  // not an option of list
  EXPECT_EQ(run_cli({"list", "a.SIM", "b.SIM"}).status, 2);
  EXPECT_EQ(run_cli({"print", "sheet", none}).status, 2);  // neither --ops nor --pdf
  const CliRun help = run_cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: kelvara-cli"), std::string::npos);
  EXPECT_EQ(run_cli({"--version"}).out, "kelvara-cli " KELVARA_VERSION "\n");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
// Memory that runs out while a file is read ends the command with a message and exit status 1,
// not with an abort. The run is made in a child process whose address space is limited to a
// little more than it uses; the file, below the size limit, needs more than that to be read.
// (Not in the sanitizer build: the address sanitizer reserves far more address space; not on
// Windows, which has no such limit.)
TEST(CliList, RunningOutOfMemoryIsReportedNotAnAbort) {
  testing::TempDir dir;
  const std::string path = testing::write_bytes(dir, "big.SIM", "A01,1,K1,0,0,\r\n");
  std::filesystem::resize_file(path, 250u << 20);
  const std::string err_file = dir.file("err.txt");
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    const rlimit limit{used + (200u << 20), used + (200u << 20)};
    ::setrlimit(RLIMIT_AS, &limit);
    std::ostringstream out;
    std::ofstream err(err_file);
    const int status = cli::run({"list", path}, out, err);
    err.flush();
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(testing::read_bytes(err_file),
            "メモリーが足りないため、ファイル「" + path + "」を読み込めませんでした。\n");
}
#endif

TEST(CliList, RowsOutsideTheListAreAUsageError) {
  testing::TempDir dir;
  const auto path = testing::write_sima(dir, "a.SIM", {"A01,1,K1,0,0,", "D00,1,1,1,"});
  EXPECT_EQ(run_cli({"list", "--rows", "1", path}).status, 0);
  EXPECT_EQ(run_cli({"list", "--rows", "2", path}).status, 2);
  EXPECT_EQ(run_cli({"list", "--rows", "0", path}).status, 2);
  EXPECT_EQ(run_cli({"list", "--rows", "x", path}).status, 2);
}

}  // namespace
}  // namespace kelvara
