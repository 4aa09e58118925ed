// The staging folder that a GIS export's files pass through: made beside the target, moved into
// place whole, an existing result replaced only when it holds nothing but our files, and no
// staging folder left behind whatever happens. Folder names in Japanese, as surveyors name them.
#include "platform/staging_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/support/test_support.h"

namespace kelvara {
namespace {

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(testing::fs_path(folder))) {
    names.insert(testing::utf8_path(entry.path().filename()));
  }
  return names;
}

const std::vector<std::string> kParts = {"画地.shp", "画地.dbf", "画地.shx"};

TEST(StagingFolder, AFolderOfFilesTakesItsPlaceWhole) {
  testing::TempDir dir;
  const std::string parent = dir.file("東原地区");
  std::filesystem::create_directory(testing::fs_path(parent));
  const std::string target = dir.file("東原地区/出力　シェープ");
  {
    StagingFolder staging = StagingFolder::for_folder(target, kParts);
    ASSERT_FALSE(staging.error().has_value()) << *staging.error();
    EXPECT_FALSE(staging.write("画地.shp", "shp1").has_value());
    EXPECT_FALSE(staging.write("画地.dbf", "dbf1").has_value());
    EXPECT_FALSE(std::filesystem::exists(testing::fs_path(target)));  // not before the commit
    ASSERT_FALSE(staging.commit().has_value());
  }
  EXPECT_EQ(names_in(target), (std::set<std::string>{"画地.dbf", "画地.shp"}));
  EXPECT_EQ(testing::read_bytes(target + "/画地.shp"), "shp1");

  // Replaced: the folder holds only our names, so the new set takes its place, and a part the
  // new set does not have is gone with the old one.
  {
    StagingFolder staging = StagingFolder::for_folder(target, kParts);
    ASSERT_FALSE(staging.error().has_value()) << *staging.error();
    EXPECT_FALSE(staging.write("画地.shp", "shp2").has_value());
    ASSERT_FALSE(staging.commit().has_value());
  }
  EXPECT_EQ(names_in(target), std::set<std::string>{"画地.shp"});
  EXPECT_EQ(testing::read_bytes(target + "/画地.shp"), "shp2");
  // No staging folder and no old folder left beside the target.
  EXPECT_EQ(names_in(parent), std::set<std::string>{"出力　シェープ"});
}

// A folder with a file that is not ours, or a file in the folder's place, is refused and left
// as it was; an export given up before its commit leaves nothing.
TEST(StagingFolder, RefusedTargetsAndAnUnfinishedExportChangeNothing) {
  testing::TempDir dir;
  const std::string foreign = dir.file("報告書");
  std::filesystem::create_directory(testing::fs_path(foreign));
  testing::write_bytes(dir, "報告書/メモ.txt", "memo");
  testing::write_bytes(dir, "同名.shp", "file");
  for (const std::string& target : {foreign, dir.file("同名.shp")}) {
    StagingFolder staging = StagingFolder::for_folder(target, kParts);
    ASSERT_TRUE(staging.error().has_value()) << target;
    EXPECT_NE(staging.error()->find(target), std::string::npos) << *staging.error();
    EXPECT_TRUE(staging.write("画地.shp", "x").has_value());
  }
  EXPECT_EQ(names_in(foreign), std::set<std::string>{"メモ.txt"});
  EXPECT_EQ(testing::read_bytes(dir.file("同名.shp")), "file");
  {
    StagingFolder staging = StagingFolder::for_folder(dir.file("途中"), kParts);
    ASSERT_FALSE(staging.error().has_value());
    EXPECT_FALSE(staging.write("画地.shp", "x").has_value());
  }
  EXPECT_EQ(names_in(testing::utf8_path(dir.path())),
            (std::set<std::string>{"報告書", "同名.shp"}));
}

TEST(StagingFolder, AOneFileResultReplacesTheTargetWhole) {
  testing::TempDir dir;
  testing::write_bytes(dir, "成果.gpkg", "old");
  const std::string target = dir.file("成果.gpkg");
  StagingFolder staging = StagingFolder::for_file(target);
  ASSERT_FALSE(staging.error().has_value());
  EXPECT_FALSE(staging.write("kelvara.gpkg", "new").has_value());
  EXPECT_EQ(testing::read_bytes(target), "old");
  ASSERT_FALSE(staging.commit("kelvara.gpkg").has_value());
  EXPECT_EQ(testing::read_bytes(target), "new");
  EXPECT_EQ(names_in(testing::utf8_path(dir.path())), std::set<std::string>{"成果.gpkg"});
}

}  // namespace
}  // namespace kelvara
