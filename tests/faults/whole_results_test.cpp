// The commands whose result is more than one file, and the commands that read more than one:
// every file a command reads is as safe from its outputs as the survey, by any name or link and
// with --force; and the files of one result (a divided survey and its drawing's information, a
// drawing's PDF and TIFF) are written all or none, whatever stops one of them (a folder or a link
// to nothing in its place, a read-only file, a full disk, a failed move into place).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/division/division_fixtures.h"
#include "tests/faults/writers.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

using testing::run_cli;

constexpr const char* kInfo = R"(district = "試験市試験町"
zone = 9
surveyed = 2026-11-20
drawn = 2026-11-25
applicant = "山田太郎"
author = "土地家屋調査士 鈴木一郎"
)";

const std::string kData = KELVARA_TEST_DATA;

// A survey of the registry map's district with its drawing information beside it, the map, and
// a second survey of the same points in another frame.
struct Inputs {
  testing::TempDir dir;
  std::string survey =
      testing::write_bytes(dir, "s.SIM", testing::read_bytes(kData + "/registry-survey.SIM"));
  std::string info = testing::write_bytes(dir, "s.drawing.toml", kInfo);
  std::string map =
      testing::write_bytes(dir, "map.xml", testing::read_bytes(kData + "/registry-map.xml"));
  std::string target = testing::write_bytes(
      dir, "target.SIM", testing::read_bytes(kData + "/registry-survey-fit.SIM"));
  std::string link(const std::string& name, const std::string& to) const {
    fs::create_symlink(testing::fs_path(to), dir.path() / name);
    return dir.file(name);
  }
};

#ifdef KELVARA_FAULTS_DRAWING
constexpr bool kDrawing = true;
#else
constexpr bool kDrawing = false;
#endif

TEST(WholeResults, NoInputOfACommandIsEverItsOutput) {
  Inputs in;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;  // the file that must stay as it was
    bool drawing;
    const char* says = "読み込んだ";
  };
  const std::vector<Case> cases = {
      {"drawing's information file as the PDF",
       {"drawing", in.survey, "--lot", "1-1", "--draft", "--pdf", in.info, "--force"},
       in.info,
       true},
      {"--info named, as the TIFF by a link",
       {"drawing", in.survey, "--lot", "1-1", "--draft", "--info", in.info, "--tiff",
        in.link("info-link.tif", in.info), "--force"},
       in.info,
       true},
      {"the map as the PDF",
       {"drawing", in.survey, "--lot", "1-1", "--draft", "--map", in.map, "--pdf", in.map,
        "--force"},
       in.map,
       true},
      {"the map as the TIFF by a link",
       {"drawing", in.survey, "--lot", "1-1", "--draft", "--map", in.map, "--tiff",
        in.link("map-link.tif", in.map), "--force"},
       in.map,
       true},
      {"fit's target survey by a link",
       {"fit", "--model", "helmert", "--apply", "-o", in.link("target-link.SIM", in.target),
        "--force", in.survey, in.target},
       in.target,
       false,
       "入力ファイル"},
  };
  for (const Case& c : cases) {
    if (c.drawing && !kDrawing) continue;
    SCOPED_TRACE(c.what);
    const std::string before = testing::read_bytes(c.input);
    const testing::CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(testing::read_bytes(c.input), before);
  }
}

#ifdef KELVARA_FAULTS_DRAWING
// drawing --pdf --tiff: when the TIFF cannot be written, an older PDF stays as it was.
TEST(WholeResults, ADrawingWritesItsPdfAndTiffOrNeither) {
  Inputs in;
  const std::string pdf = testing::write_bytes(in.dir, "ok.pdf", "the older drawing");
  struct Case {
    const char* what;
    std::string tiff;
    const char* says;
  };
  fs::create_directory(in.dir.path() / "a-folder.tif");
  const std::vector<Case> cases = {
      {"a missing folder", in.dir.file("missing/x.tif"), "フォルダーが見つかりません"},
      {"a folder of the name", in.dir.file("a-folder.tif"), "フォルダー"},
      {"a link to nothing", in.link("dangling.tif", in.dir.file("nothing.tif")), "リンク先"},
      {"the same file by a link", in.link("pdf-link.tif", pdf), "同じファイル"},
  };
  const auto before = testing::snapshot(in.dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::CliRun run = run_cli({"drawing", in.survey, "--lot", "1-1", "--draft", "--pdf",
                                         pdf, "--tiff", c.tiff, "--force"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(testing::snapshot(in.dir.path()), before);
  }
  {
    // Both written, the TIFF then refused its place: the PDF is the older one again.
    const testing::PlaceFault refused(".tif", EIO);
    const testing::CliRun run = run_cli({"drawing", in.survey, "--lot", "1-1", "--draft", "--pdf",
                                         pdf, "--tiff", in.dir.file("new.tif"), "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(pdf), std::string::npos) << run.err;
    EXPECT_EQ(testing::snapshot(in.dir.path()), before);
  }
  const testing::CliRun run = run_cli({"drawing", in.survey, "--lot", "1-1", "--draft", "--pdf",
                                       pdf, "--tiff", in.dir.file("new.tif"), "--force"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(testing::read_bytes(pdf).starts_with("%PDF-"));
  EXPECT_TRUE(fs::exists(in.dir.path() / "new.tif"));
}
#endif

// divide -o OUT.SIM writes OUT.drawing.toml with it: when the information cannot be written, an
// older OUT.SIM stays as it was, and nothing is left beside it.
TEST(WholeResults, ADivisionWritesTheSurveyAndItsInformationOrNeither) {
  testing::TempDir dir;
  const std::string in =
      testing::write_sima(dir, "two.SIM", testing::sima_lines(testing::kTwoPts, testing::kTwoLots));
  const std::string out = testing::write_bytes(dir, "out.SIM", "the older division");
  const std::string info = dir.file("out.drawing.toml");
  const std::vector<std::string> divide = {"divide",     in,      "--lot", "101", "--area", "150",
                                           "--parallel", "K1,K2", "-o",    out,   "--force"};
  struct Case {
    const char* what;
    std::function<void()> make;  // puts the fault in place
    std::function<void()> undo;
    const char* says;
  };
  std::unique_ptr<testing::WriteFault> full;
  std::unique_ptr<testing::PlaceFault> unplaced;
  const std::vector<Case> cases = {
      {"a folder in the information's place", [&] { fs::create_directory(testing::fs_path(info)); },
       [&] { fs::remove(testing::fs_path(info)); }, "フォルダー"},
      {"a link to nothing", [&] { fs::create_symlink("nothing.toml", testing::fs_path(info)); },
       [&] { fs::remove(testing::fs_path(info)); }, "リンク先"},
      {"a read-only information file",
       [&] {
         testing::write_bytes(dir, "out.drawing.toml", "district = \"試験市\"\n");
         ::chmod(info.c_str(), 0444);
       },
       [&] { fs::remove(testing::fs_path(info)); }, "読み取り専用"},
      {"a disk full once the survey is written",
       [&] { full = std::make_unique<testing::WriteFault>(ENOSPC, 1); }, [&] { full.reset(); },
       "ディスクの空き容量"},
      {"the information refused its place",
       [&] { unplaced = std::make_unique<testing::PlaceFault>("out.drawing.toml", EIO); },
       [&] { unplaced.reset(); }, "入出力エラー"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const auto before = testing::snapshot(dir.path());
    const testing::CliRun run = run_cli(divide);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(info), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(testing::snapshot(dir.path()), before);
    c.undo();
  }
  const testing::CliRun run = run_cli(divide);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(testing::read_bytes(out), "the older division");
  EXPECT_TRUE(fs::exists(testing::fs_path(info)));
}

}  // namespace
}  // namespace kelvara
