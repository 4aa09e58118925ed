// What the commands that write a survey again (divide, fit --apply) keep of the surveyor's file,
// and the coordinates they refuse to compute with.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Whether every line of part stands in whole, in its order (other lines between them allowed).
bool in_order(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t j = 0;
  for (const std::string& line : whole) {
    if (j < part.size() && line == part[j]) ++j;
  }
  return j == part.size();
}

// Two lots as field software writes them: a work title, a company record, C03 distances, a
// record the program does not read, lot names with full-width digits, blank heights, lots not in
// their numbers' order.
std::vector<std::string> survey(const std::string& k3_x = "20.000") {
  return {
      "G00,01,東原の分筆,",
      "Z01,測量会社,",
      "A00,",
      "A01,1,K1,0.000,0.000,,",
      "A01,2,K2,0.000,30.000,,",
      "A01,3,K3," + k3_x + ",30.000,12.345,",
      "A01,4,K4,20.000,0.000,,",
      "A01,5,K5,0.000,50.000,,",
      "A01,6,K6,20.000,50.000,,",
      "A01,7,T1,-5.000,-5.000,,",
      "A99,",
      "D00,2,東原第１０１,1,",
      "B01,1,K1,",
      "B01,2,K2,",
      "B01,3,K3,",
      "B01,4,K4,",
      "D99,",
      "C03,1,2,30.000,",
      "D00,1,東原第１０２,1,",
      "B01,2,K2,",
      "B01,5,K5,",
      "B01,6,K6,",
      "B01,3,K3,",
      "D99,",
      "X99,未知の記録,",
      "Z00,",
  };
}

TEST(SourceKept, DivideAndFitKeepEveryRecordTheyDoNotChange) {
  testing::TempDir dir;
  const std::vector<std::string> source = survey();
  const std::string in = testing::write_sima(dir, "s.SIM", source);

  const std::string divided = dir.file("divided.SIM");
  const CliRun division = run_cli(
      {"divide", in, "--lot", "東原第101", "--area", "150", "--parallel", "K1,K2", "-o", divided});
  ASSERT_EQ(division.status, 0) << division.err;
  const std::vector<std::string> pieces = lines_of(testing::read_cp932(divided));
  // Each line of the source but the lot's own boundary records (a new ring) is there as it was.
  std::vector<std::string> kept;
  for (std::size_t n = 0; n < source.size(); ++n) {
    if (n < 12 || n > 15) kept.push_back(source[n]);
  }
  EXPECT_TRUE(in_order(kept, pieces)) << testing::read_cp932(divided);
  EXPECT_GT(pieces.size(), source.size() + 4);

  // The same points in another frame, 100 m north and 200 m east: every point moves, nothing
  // else changes.
  std::vector<std::string> moved;
  for (const std::string& line : source) {
    if (!line.starts_with("A01,")) continue;
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
    moved.push_back("A01," + f[1] + "," + f[2] + "," + std::to_string(std::stod(f[3]) + 100) + "," +
                    std::to_string(std::stod(f[4]) + 200) + ",,");
  }
  const std::string target = testing::write_sima(dir, "target.SIM", moved);
  const std::string applied = dir.file("applied.SIM");
  const CliRun fit = run_cli({"fit", "--model", "rigid", "--apply", "-o", applied, in, target});
  ASSERT_EQ(fit.status, 0) << fit.err;
  const std::vector<std::string> written = lines_of(testing::read_cp932(applied));
  ASSERT_EQ(written.size(), source.size());
  for (std::size_t n = 0; n < source.size(); ++n) {
    if (!source[n].starts_with("A01,")) {
      EXPECT_EQ(written[n], source[n]);
    }
  }
  EXPECT_EQ(written[3], "A01,1,K1,100.000,200.000,,");
  EXPECT_EQ(written[5], "A01,3,K3,120.000,230.000,12.345,");
}

TEST(SourceKept, APointUsedWhoseCoordinateIsNoNumberIsRefusedByName) {
  testing::TempDir dir;
  const std::string target = testing::write_sima(dir, "target.SIM", survey());
  for (const char* text : {"nan", "inf", "0x10", "20.0m", ""}) {
    SCOPED_TRACE(text);
    const std::string in = testing::write_sima(dir, "bad.SIM", survey(text));
    const std::string out = dir.file("out.SIM");
    std::vector<std::vector<std::string>> commands = {
        {"fit", "--model", "helmert", in, target},
        {"fit", "--model", "helmert", target, in},
        {"divide", in, "--lot", "東原第101", "--area", "150", "--parallel", "K1,K2", "-o", out},
#ifdef KELVARA_CLI_DRAWING
        {"drawing", in, "--lot", "東原第101", "--draft", "--pdf", dir.file("d.pdf")},
#endif
    };
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(args.front());
      const CliRun run = run_cli(args);
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_NE(run.err.find("点 K3"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(std::string("「") + text + "」は数ではありません"), std::string::npos)
          << run.err;
      EXPECT_FALSE(std::filesystem::exists(testing::fs_path(out)));
      EXPECT_FALSE(std::filesystem::exists(testing::fs_path(dir.file("d.pdf"))));
    }
    // The list reads it as the number it begins with, as it always has.
    const CliRun list = run_cli({"list", in});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("東原第"), std::string::npos) << list.out;
  }
  // A point that no lot uses may be anything: the division goes ahead.
  std::vector<std::string> lines = survey();
  lines[9] = "A01,7,T1,nan,-5.000,,";
  const std::string in = testing::write_sima(dir, "far.SIM", lines);
  const CliRun division = run_cli({"divide", in, "--lot", "東原第101", "--area", "150",
                                   "--parallel", "K1,K2", "-o", dir.file("far-out.SIM")});
  EXPECT_EQ(division.status, 0) << division.err;
}

}  // namespace
}  // namespace kelvara
