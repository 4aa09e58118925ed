// Every file the program writes (SIMA export, area list file, precision text, PDF; from the
// window and from kelvara-cli) under the faults a surveyor's machine meets: a full disk, a
// folder that cannot be written, a path that is a folder. Each gives a message naming the path
// and the reason, reports no success, leaves an existing file exactly as it was and leaves no
// partial or temporary file behind.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "gis_export/gis_export.h"
#include "platform/text_file.h"
#include "tests/faults/writers.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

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
  void SetUp() override {
    input = testing::write_sima(input_dir, "survey.SIM", testing::large_survey_lines());
    loaded = testing::load_path(input);
  }

  // Runs every writer into target and checks the refusal.
  void expect_refused(const std::string& target, const char* fault, const std::string& reason) {
    for (const testing::Writer& writer : testing::file_writers()) {
      const testing::WriteOutcome outcome = writer.run(*loaded, input, target);
      EXPECT_FALSE(outcome.succeeded) << writer.name << ", " << fault;
      const std::string message = testing::message_naming(outcome, target);
      EXPECT_NE(message.find(reason), std::string::npos)
          << writer.name << ", " << fault << ": " << ::testing::PrintToString(outcome.messages);
      for (const std::string& m : outcome.messages)
        EXPECT_EQ(m.find("登録しました"), std::string::npos);
    }
  }

  testing::TempDir input_dir;
  std::string input;
  std::unique_ptr<testing::Loaded> loaded;
};

TEST_F(OutputFaults, ADiskThatFillsUpKeepsTheOldFile) {
  testing::TempDir dir;
  const std::string target = testing::write_bytes(dir, "old.txt", "the surveyor's old file");
  {
    const testing::WriteFault full_disk(ENOSPC);
    expect_refused(target, "write fails with ENOSPC", "ディスクの空き容量が足りません");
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
  expect_refused(target, "tmpfs of 64 KiB", "ディスクの空き容量が足りません");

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
  expect_refused("/sys/kelvara-fault-test.txt", "folder refuses new files", "権限がありません");
  EXPECT_FALSE(fs::exists("/sys/kelvara-fault-test.txt"));

  testing::TempDir dir;
  fs::create_directory(dir.path() / "a-folder");
  expect_refused((dir.path() / "a-folder").string(), "path is a folder", "フォルダー");
  expect_refused((dir.path() / "missing" / "x.txt").string(), "folder is missing",
                 "フォルダーが見つかりません");
  EXPECT_EQ(contents(dir.path()).size(), 1u);
  EXPECT_TRUE(fs::is_empty(dir.path() / "a-folder"));
}

}  // namespace
}  // namespace kelvara
