// Files and folders with Japanese names, as surveyors name them ("東原地区/画地データ.SIM"):
// read, written, replaced whole and loaded under exactly those names on every system. Paths are
// UTF-8 in the program; on Windows they must reach the system as the same characters, not in
// the code page of the day.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/sima_reader.h"
#include "platform/text_file.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(testing::utf8_path(entry.path().filename()));
  }
  return names;
}

TEST(JapaneseNames, FilesAreWrittenReplacedReadAndLoadedUnderTheirNames) {
  testing::TempDir dir;
  const std::string folder = dir.file("東原地区　第２工区");
  std::filesystem::create_directory(testing::fs_path(folder));
  const std::string text_path = folder + "/画地データ（面積）.txt";

  ASSERT_FALSE(write_text_file(text_path, "一,2\r\n").has_value());
  EXPECT_EQ(testing::read_bytes(text_path), "\x88\xea,2\r\n");
  ASSERT_FALSE(write_text_file(text_path, "ｾｲ-1\r\n").has_value());  // replaces the whole file
  ReadResult read = read_text_file(text_path);
  ASSERT_TRUE(read.reader.has_value()) << read.error;
  EXPECT_EQ(read.reader->read_line(), "ｾｲ-1");

  const std::string sima_path =
      testing::write_sima(dir, "東原地区　第２工区/測量データ.SIM",
                          {"A01,1,ｷﾀ-1,0,0,", "A01,2,ｷﾀ-2,10,0,", "A01,3,ｷﾀ-3,10,10,",
                           "D00,1,東原１,1,", "B01,1,", "B01,2,", "B01,3,"});
  auto loaded = testing::load_path(sima_path);
  EXPECT_EQ(loaded->outcome.status, LoadStatus::kLoaded);
  EXPECT_TRUE(loaded->messages.shown.empty());
  EXPECT_EQ(loaded->store->loaded_file, sima_path);

  // Nothing else in the folder: no temporary file left, no name spelt another way.
  EXPECT_EQ(names_in(testing::fs_path(folder)),
            (std::set<std::string>{"画地データ（面積）.txt", "測量データ.SIM"}));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"東原地区　第２工区"});
}

TEST(JapaneseNames, AMissingFileIsReportedByItsName) {
  testing::TempDir dir;
  const std::string missing = dir.file("無い画地.SIM");
  const ReadResult read = read_text_file(missing);
  EXPECT_FALSE(read.reader.has_value());
  EXPECT_NE(read.error.find("無い画地.SIM"), std::string::npos) << read.error;
}

}  // namespace
}  // namespace kelvara
