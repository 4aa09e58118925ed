#include <gtest/gtest.h>

#include <sstream>

#include "platform/utf8.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

// 池の畑: a 30 m square with a keyhole to a 10 m hole; 1-2 fills the hole; 道 lies 0.5 m over
// the square's east side (5 m²), is walked clockwise and names point 42 twice in a row.
const std::vector<std::string> kFile = {
    "A01,21,K21,0,0,",    "A01,22,K22,0,30,",  "A01,23,K23,30,30,", "A01,24,K24,30,0,",
    "A01,31,K31,10,10,",  "A01,32,K32,20,10,", "A01,33,K33,20,20,", "A01,34,K34,10,20,",
    "A01,41,K41,0,29.5,", "A01,42,K42,0,40,",  "A01,43,K43,10,40,", "A01,44,K44,10,29.5,",
    "D00,1,池の畑,1,",    "B01,21,K21,",       "B01,31,K31,",       "B01,32,K32,",
    "B01,33,K33,",        "B01,34,K34,",       "B01,31,K31,",       "B01,21,K21,",
    "B01,22,K22,",        "B01,23,K23,",       "B01,24,K24,",       "D00,2,1-2,1,",
    "B01,31,K31,",        "B01,34,K34,",       "B01,33,K33,",       "B01,32,K32,",
    "D00,3,道,1,",        "B01,41,K41,",       "B01,44,K44,",       "B01,43,K43,",
    "B01,42,K42,",        "B01,42,K42,",
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Terminal columns before the first occurrence of what (full-width characters take two).
std::size_t column_of(const std::string& line, const std::string& what) {
  const std::string before = line.substr(0, line.find(what));
  std::size_t width = 0;
  for (std::size_t i = 0; i < before.size();) width += utf8::next(before, i) < 0x80 ? 1u : 2u;
  return width;
}

TEST(CliCheck, TableOfFindingsWithAlignedColumnsAndASummary) {
  testing::TempDir dir;
  const auto sima = testing::write_sima(dir, "a.SIM", kFile);
  const CliRun r = run_cli({"check", sima});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0].rfind("地番", 0), 0u);
  const std::size_t place = column_of(lines[0], "位置");
  const std::size_t kind = column_of(lines[0], "種別");
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(column_of(lines[i], "X="), place) << lines[i];
    std::size_t severity = std::string::npos;
    for (const char* word : {"エラー", "警告", "注意"}) {
      if (lines[i].find(word) != std::string::npos) severity = column_of(lines[i], word);
    }
    EXPECT_EQ(severity, kind) << lines[i];
  }
  EXPECT_NE(lines[1].find("エラー 重なり    2 筆が 5.0000 ㎡ 重なっています（点 22、41、44）"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("注意 キーホール"), std::string::npos);
  EXPECT_NE(r.out.find("警告 点の重複"), std::string::npos);
  EXPECT_EQ(lines[4],
            "検査した画地 3 筆：エラー 1 件、警告 1 件、注意 1 件（境界の向き：右回り 1 筆、左回り "
            "2 筆）");
}

TEST(CliCheck, TabSeparatedLinesForScripts) {
  testing::TempDir dir;
  const auto sima = testing::write_sima(dir, "a.SIM", kFile);
  const CliRun r = run_cli({"check", "--format", "tsv", sima});
  EXPECT_EQ(r.status, 0);
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], "severity\tkind\trows\tlabels\tpoints\tx\ty\tarea\ttext");
  bool overlap = false;
  for (const std::string& line : lines) {
    if (line.rfind("error\toverlap\t", 0) != 0) continue;
    overlap = true;
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_TRUE(fields[3] == "池の畑,道" || fields[3] == "道,池の畑") << fields[3];
    EXPECT_EQ(fields[7], "5.000000");
    const double x = std::stod(fields[5]);
    const double y = std::stod(fields[6]);
    EXPECT_TRUE(x >= 0 && x <= 10 && y >= 29.5 && y <= 30) << line;
  }
  EXPECT_TRUE(overlap) << r.out;
}

TEST(CliCheck, ExitStatusFollowsFailOnAndTheSelection) {
  testing::TempDir dir;
  const auto sima = testing::write_sima(dir, "a.SIM", kFile);
  EXPECT_EQ(run_cli({"check", "--fail-on", "error", sima}).status, 3);
  EXPECT_EQ(run_cli({"check", "--fail-on", "warning", "--format", "tsv", sima}).status, 3);
  // 1-2 alone: it fills the hole exactly, so neither it nor its neighbour's edge has a fault.
  const CliRun fill = run_cli({"check", "--name", "1-2", "--fail-on", "warning", sima});
  EXPECT_EQ(fill.status, 0);
  EXPECT_EQ(lines_of(fill.out).back(),
            "検査した画地 1 筆：エラー 0 件、警告 0 件、注意 0 件（境界の向き：右回り 0 筆、左回り "
            "1 筆）");
  // The keyhole is a note: it fails neither level; the overlap with 道 fails both.
  const CliRun pond = run_cli({"check", "--name", "池の畑", "--format", "tsv", sima});
  EXPECT_EQ(lines_of(pond.out).size(), 3u) << pond.out;
  EXPECT_EQ(run_cli({"check", "--name", "池の畑", "--fail-on", "error", sima}).status, 3);

  const CliRun none = run_cli({"check", "--name", "無い", sima});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "対象地番をクリックしてください\n");
  EXPECT_EQ(run_cli({"check", "--fail-on", "note", sima}).status, 2);
  EXPECT_NE(run_cli({"--help"}).out.find("check [--format table|tsv] [--fail-on error|warning]"),
            std::string::npos);
}

// A file as field software writes it: parcels that share their points, and a keyhole walked
// out and back along one edge to a hole, which is noted and is no error.
TEST(CliCheck, AFieldFileHasOnlyItsKeyhole) {
  const CliRun r =
      run_cli({"check", "--format", "tsv", "--fail-on", "warning", testing::field_district_path()});
  EXPECT_EQ(r.status, 0) << r.out;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[1].rfind("note\tkeyhole\t4\t北浦南部圃場整備地区\t13,14\t", 0), 0u) << lines[1];
}

}  // namespace
}  // namespace kelvara
