// Every file the program writes (SIMA export, area list file, precision text) under the faults
// a surveyor's machine meets: a full disk, a folder that cannot be written, a path that is a
// folder. Each gives a message naming the path, reports no success, leaves an existing file
// exactly as it was and leaves no partial or temporary file behind.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "core/messages.h"
#include "gis_export/gis_export.h"
#include "platform/text_file.h"
#include "platform/text_file_dialog.h"
#include "precision/precision_text.h"
#include "reports/area_list_file.h"
#include "sima_export/sima_writer.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

// A survey large enough that no output of it fits in a 64 KiB file system.
std::vector<std::string> survey_lines() {
  std::vector<std::string> lines;
  for (int p = 1; p <= 3000; ++p) {
    lines.push_back("A01," + std::to_string(p) + ",POINT-NAME-" + std::to_string(p) + "," +
                    std::to_string(p % 50) + "." + std::to_string(p % 7) + "," +
                    std::to_string(p / 50) + ",");
  }
  for (int k = 0; k < 2000; ++k) {
    const int p = 1 + (k % 2900);
    lines.push_back("D00," + std::to_string(k + 1) + "," + std::to_string(k + 1) + "-1,1,");
    for (int j : {p, p + 1, p + 51, p + 50}) lines.push_back("B01," + std::to_string(j) + ",");
  }
  return lines;
}

// The GIS export as the viewer runs it: the path chosen, then the outcome's message shown.
void export_gis_to(testing::Loaded& l, ScriptedServices& s, GisFormat format) {
  l.list.select_all_parcels();
  const auto path = s.files.choose(FileChoice{});
  const GisOutcome outcome =
      export_gis(*l.store, l.list, MainSettings{}, GisRequest{format, 9, Datum::kJgd2011, *path});
  s.messages.show(outcome.message);
}

struct Writer {
  const char* name;
  std::function<void(testing::Loaded&, ScriptedServices&)> run;
};

const Writer kWriters[] = {
    {"SIMA export",
     [](testing::Loaded& l, ScriptedServices& s) {
       l.list.select_all_parcels();
       MainSettings settings;
       sima_make(*l.store, l.list, settings, s.services());
     }},
    {"area list file",
     [](testing::Loaded& l, ScriptedServices& s) {
       TextFileDialog dialog;
       write_area_list_file(*l.store, true, s.files, s.messages, dialog);
     }},
    {"precision text",
     [](testing::Loaded& l, ScriptedServices& s) {
       TextFileDialog dialog;
       write_precision_text(*l.store, s.services(), dialog);
     }},
    {"GeoPackage",
     [](testing::Loaded& l, ScriptedServices& s) { export_gis_to(l, s, GisFormat::kGeoPackage); }},
    {"GeoJSON",
     [](testing::Loaded& l, ScriptedServices& s) { export_gis_to(l, s, GisFormat::kGeoJson); }},
    {"DXF", [](testing::Loaded& l, ScriptedServices& s) { export_gis_to(l, s, GisFormat::kDxf); }},
};

// Runs every writer into target; returns what each showed.
void expect_refused(testing::Loaded& loaded, const std::string& target, const char* fault,
                    const std::string& reason) {
  for (const Writer& writer : kWriters) {
    ScriptedServices services;
    services.files.answers.push_back(target);
    writer.run(loaded, services);
    const auto& shown = services.messages.shown;
    ASSERT_FALSE(shown.empty()) << writer.name << ", " << fault;
    const std::string& last = shown.back();
    EXPECT_NE(last.find(target), std::string::npos) << writer.name << ", " << fault << ": " << last;
    EXPECT_NE(last.find(reason), std::string::npos) << writer.name << ", " << fault << ": " << last;
    for (const std::string& m : shown) EXPECT_EQ(m.find("登録しました"), std::string::npos);
  }
}

// Every file of the folder with its content (a folder as "(folder)").
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] =
        entry.is_directory() ? "(folder)" : testing::read_bytes(entry.path().string());
  }
  return files;
}

class OutputFaults : public ::testing::Test {
 protected:
  void SetUp() override { loaded = testing::load_lines(survey_lines()); }
  std::unique_ptr<testing::Loaded> loaded;
};

TEST_F(OutputFaults, ADiskThatFillsUpKeepsTheOldFile) {
  testing::TempDir dir;
  const std::string target = testing::write_bytes(dir, "old.txt", "the surveyor's old file");
  {
    const testing::WriteFault full_disk(ENOSPC);
    expect_refused(*loaded, target, "write fails with ENOSPC", "ディスクの空き容量が足りません");
  }
  EXPECT_EQ(contents(dir.path()),
            (std::map<std::string, std::string>{{"old.txt", "the surveyor's old file"}}));
}

TEST_F(OutputFaults, AReallyFullFileSystemKeepsTheOldFile) {
  testing::TempDir dir;
  const fs::path small = dir.path() / "small";
  fs::create_directory(small);
  if (::mount("kelvara-test", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno) << ")";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount(path.c_str()); }
  } unmount{small.string()};
  const std::string target = (small / "old.txt").string();
  { std::ofstream(target) << "the surveyor's old file"; }
  // A set of shapefiles is a folder: an earlier one stays as it was.
  fs::create_directory(small / "shp");
  { std::ofstream(small / "shp" / "parcels.dbf") << "the old table"; }
  // Fill what is left, so that no output fits.
  { std::ofstream(small / "filler") << std::string(200 * 1024, 'x'); }
  const auto before = contents(small);
  expect_refused(*loaded, target, "tmpfs of 64 KiB", "ディスクの空き容量が足りません");

  const std::string shp = (small / "shp").string();
  loaded->list.select_all_parcels();
  const GisOutcome outcome = export_gis(*loaded->store, loaded->list, MainSettings{},
                                        GisRequest{GisFormat::kShapefile, 9, Datum::kJgd2011, shp});
  EXPECT_FALSE(outcome.written);
  EXPECT_NE(outcome.message.find(shp), std::string::npos) << outcome.message;
  EXPECT_NE(outcome.message.find("ディスクの空き容量が足りません"), std::string::npos)
      << outcome.message;
  EXPECT_EQ(contents(small), before);
  EXPECT_EQ(contents(small / "shp"),
            (std::map<std::string, std::string>{{"parcels.dbf", "the old table"}}));
}

TEST_F(OutputFaults, AFolderThatCannotBeWrittenOrAPathThatIsAFolder) {
  expect_refused(*loaded, "/sys/kelvara-fault-test.txt", "folder refuses new files",
                 "権限がありません");
  EXPECT_FALSE(fs::exists("/sys/kelvara-fault-test.txt"));

  testing::TempDir dir;
  fs::create_directory(dir.path() / "a-folder");
  expect_refused(*loaded, (dir.path() / "a-folder").string(), "path is a folder", "フォルダー");
  expect_refused(*loaded, (dir.path() / "missing" / "x.txt").string(), "folder is missing",
                 "フォルダーが見つかりません");
  EXPECT_EQ(contents(dir.path()).size(), 1u);
  EXPECT_TRUE(fs::is_empty(dir.path() / "a-folder"));
}

}  // namespace
}  // namespace kelvara
