// The staging folder that a GIS export's files pass through: made beside the target, moved into
// place whole, an existing result replaced only when it holds nothing but our files, and no
// staging folder left behind whatever happens. The same rules on every system (these tests run
// on Linux and, cross-built, under Wine): a link to a folder is written through, a file of ours
// that a replacement would harm is refused, a file saved into the folder meanwhile is kept, and
// a staging folder a killed export left goes. Folder names in Japanese, as surveyors name them.
#include "platform/staging_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "tests/support/test_support.h"

#ifdef _WIN32
#include "platform/windows_api.h"
// windows.h first: winioctl.h needs its types.
#include <winioctl.h>
#endif

namespace kelvara {
namespace {

namespace fs = std::filesystem;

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

// Every name in a folder and its content, for comparing a folder before and after.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(testing::fs_path(folder))) {
    const std::string path = testing::utf8_path(entry.path());
    found[testing::utf8_path(fs::relative(entry.path(), testing::fs_path(folder)))] =
        entry.is_regular_file() ? testing::read_bytes(path) : "(folder)";
  }
  return found;
}

// The name of a file in a folder as contents() gives it (with the system's separator).
std::string inside(const std::string& folder, const std::string& name) {
  return testing::utf8_path(testing::fs_path(folder) / testing::fs_path(name));
}

// An earlier export of ours in the folder 出力 of dir.
std::string earlier_export(const testing::TempDir& dir) {
  fs::create_directory(testing::fs_path(dir.file("出力")));
  for (const std::string& part : kParts) testing::write_bytes(dir, "出力/" + part, "old " + part);
  return dir.file("出力");
}

struct Refusal {
  const char* name;
  // Prepares the target in dir and returns the path to give.
  std::function<std::string(const testing::TempDir& dir)> make;
  const char* reason;  // what the message says
};

const Refusal kRefusals[] = {
    {"a folder with a file that is not ours",
     [](const testing::TempDir& dir) {
       const std::string target = earlier_export(dir);
       testing::write_bytes(dir, "出力/メモ.txt", "the surveyor's notes");
       return target;
     },
     "書き出し以外のファイルがあります"},
    {"a file where the folder should be",
     [](const testing::TempDir& dir) { return testing::write_bytes(dir, "同名.shp", "file"); },
     "同じ名前のファイルがあります"},
    {"a read-only file of ours in the folder",
     [](const testing::TempDir& dir) {
       const std::string target = earlier_export(dir);
       fs::permissions(testing::fs_path(target + "/画地.dbf"), fs::perms::owner_read);
       return target;
     },
     "読み取り専用のファイルです"},
    {"a file of ours with a second name",
     [](const testing::TempDir& dir) {
       const std::string target = earlier_export(dir);
       fs::create_hard_link(testing::fs_path(target + "/画地.shx"),
                            testing::fs_path(dir.file("控え.shx")));
       return target;
     },
     "ハードリンク"},
    {"the loaded survey file under one of our names",
     [](const testing::TempDir& dir) {
       const std::string target = earlier_export(dir);
       file_io::protect_input(target + "/画地.shp");
       return target;
     },
     "読み込んだ SIMA ファイルそのものです"},
};

// A target the rules refuse is left exactly as it was, with a message naming it and the reason.
TEST(StagingFolder, RefusedTargetsChangeNothing) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string target = c.make(dir);
    const auto before = contents(testing::utf8_path(dir.path()));
    {
      StagingFolder staging = StagingFolder::for_folder(target, kParts);
      ASSERT_TRUE(staging.error().has_value());
      EXPECT_NE(staging.error()->find("「" + target), std::string::npos) << *staging.error();
      EXPECT_NE(staging.error()->find(c.reason), std::string::npos) << *staging.error();
      EXPECT_TRUE(staging.write("画地.shp", "x").has_value());
      EXPECT_TRUE(staging.commit().has_value());
    }
    file_io::protect_input("");
    EXPECT_EQ(contents(testing::utf8_path(dir.path())), before);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      std::error_code ignored;
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
  }
}

// An export given up before its commit leaves nothing.
TEST(StagingFolder, AnUnfinishedExportLeavesNothing) {
  testing::TempDir dir;
  {
    StagingFolder staging = StagingFolder::for_folder(dir.file("途中"), kParts);
    ASSERT_FALSE(staging.error().has_value());
    EXPECT_FALSE(staging.write("画地.shp", "x").has_value());
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Makes link a link to the folder target (a symbolic link; on Windows a junction, which needs no
// privilege). False when the system makes none (Wine has no reparse points).
bool make_folder_link(const std::string& link, const std::string& target) {
#ifdef _WIN32
  const auto w_link = testing::fs_path(link).wstring();
  const std::wstring substitute = L"\\??\\" + fs::absolute(testing::fs_path(target)).wstring();
  const std::wstring print = fs::absolute(testing::fs_path(target)).wstring();
  if (!::CreateDirectoryW(w_link.c_str(), nullptr)) return false;
  const HANDLE h =
      ::CreateFileW(w_link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The mount point's reparse data: tag, length, then the two names (each ended by a NUL) and
  // where they lie.
  const auto sub_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const auto print_bytes = static_cast<WORD>(print.size() * sizeof(wchar_t));
  const auto data_bytes = static_cast<WORD>(8 + sub_bytes + 2 + print_bytes + 2);
  std::string buffer(8 + data_bytes, '\0');
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD print_offset = static_cast<WORD>(sub_bytes + 2);
  std::memcpy(buffer.data(), &tag, 4);
  std::memcpy(buffer.data() + 4, &data_bytes, 2);
  std::memcpy(buffer.data() + 10, &sub_bytes, 2);
  std::memcpy(buffer.data() + 12, &print_offset, 2);
  std::memcpy(buffer.data() + 14, &print_bytes, 2);
  std::memcpy(buffer.data() + 16, substitute.data(), sub_bytes);
  std::memcpy(buffer.data() + 16 + print_offset, print.data(), print_bytes);
  DWORD returned = 0;
  const bool made =
      ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
  ::CloseHandle(h);
  if (!made) ::RemoveDirectoryW(w_link.c_str());
  return made;
#else
  fs::create_directory_symlink(testing::fs_path(target), testing::fs_path(link));
  return true;
#endif
}

// A link to a folder is written through: the folder it leads to gets the new files and the link
// stays; a link to nothing is refused.
TEST(StagingFolder, ALinkToAFolderIsWrittenThrough) {
  testing::TempDir dir;
  const std::string earlier = earlier_export(dir);
  const std::string link = dir.file("最新の出力");
  if (!make_folder_link(link, earlier)) GTEST_SKIP() << "this system makes no links to folders";
  {
    StagingFolder staging = StagingFolder::for_folder(link, kParts);
    ASSERT_FALSE(staging.error().has_value()) << *staging.error();
    EXPECT_FALSE(staging.write("画地.shp", "new").has_value());
    ASSERT_FALSE(staging.commit().has_value());
  }
  EXPECT_TRUE(fs::is_symlink(testing::fs_path(link)) ||
              fs::status(testing::fs_path(link)).type() == fs::file_type::directory);
  EXPECT_EQ(names_in(earlier), std::set<std::string>{"画地.shp"});
  EXPECT_EQ(testing::read_bytes(earlier + "/画地.shp"), "new");
  EXPECT_EQ(testing::read_bytes(link + "/画地.shp"), "new");
  EXPECT_EQ(names_in(testing::utf8_path(dir.path())),
            (std::set<std::string>{"出力", "最新の出力"}));

  fs::remove_all(testing::fs_path(earlier));
  StagingFolder dangling = StagingFolder::for_folder(link, kParts);
  ASSERT_TRUE(dangling.error().has_value());
  EXPECT_NE(dangling.error()->find("リンク先"), std::string::npos) << *dangling.error();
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

// A file saved into the target folder while the export was being written is not lost in the
// old folder: a newer one of our names stays in a visible folder beside the new export, and the
// export says where it went.
TEST(StagingFolder, AFileSavedIntoTheFolderDuringTheExportIsKeptAndNamed) {
  testing::TempDir dir;
  const std::string target = dir.file("出力");
  fs::create_directory(testing::fs_path(target));
  testing::write_bytes(dir, "出力/画地.dbf", "old");
  StagingFolder staging = StagingFolder::for_folder(target, {"説明.txt", "画地.dbf", "画地.shp"});
  ASSERT_FALSE(staging.error());
  ASSERT_FALSE(staging.write("説明.txt", "new text"));
  ASSERT_FALSE(staging.write("画地.dbf", "new table"));
  // Saved by another program between the check and the move into place.
  testing::write_bytes(dir, "出力/画地.dbf", "edited in another program");
  ASSERT_FALSE(staging.commit());
  ASSERT_TRUE(staging.notice());
  EXPECT_NE(staging.notice()->find("「画地.dbf」"), std::string::npos) << *staging.notice();
  const auto after = contents(testing::utf8_path(dir.path()));
  EXPECT_EQ(after.at(inside("出力", "画地.dbf")), "new table");
  EXPECT_EQ(after.at(inside("出力", "説明.txt")), "new text");
  const std::string kept = inside("出力.previous", "画地.dbf");
  ASSERT_TRUE(after.contains(kept)) << ::testing::PrintToString(after);
  EXPECT_EQ(after.at(kept), "edited in another program");
  EXPECT_NE(staging.notice()->find("出力.previous"), std::string::npos) << *staging.notice();
  EXPECT_EQ(names_in(testing::utf8_path(dir.path())),
            (std::set<std::string>{"出力", "出力.previous"}));
}

// Sets a folder's modification time hours back.
void age(const std::string& folder, int hours) {
#ifdef _WIN32
  // The C library's time setting opens no folders on Windows; the system call does.
  const HANDLE h = ::CreateFileW(testing::fs_path(folder).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // FILETIME counts 100 ns steps from 1601.
  const auto since_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      (std::chrono::system_clock::now() - std::chrono::hours(hours)).time_since_epoch());
  const auto ticks = static_cast<std::uint64_t>(since_1970.count() / 100) + 116444736000000000u;
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  EXPECT_TRUE(::SetFileTime(h, nullptr, nullptr, &time));
  ::CloseHandle(h);
#else
  fs::last_write_time(testing::fs_path(folder),
                      fs::file_time_type::clock::now() - std::chrono::hours(hours));
#endif
}

// A staging folder of ours that an export killed outright left behind goes at the next export to
// the same place, once it is old; a fresh one (another export at work) and one with anything not
// ours in it stay.
TEST(StagingFolder, StaleStagingFoldersOfOursGoAtTheNextExport) {
  testing::TempDir dir;
  for (const char* folder : {".kelvara-Ab12Cd", ".kelvara-Ef34Gh", ".kelvara-Ij56Kl"}) {
    fs::create_directory(dir.path() / folder);
  }
  testing::write_bytes(dir, ".kelvara-Ab12Cd/画地.shp", "partial");
  age(dir.file(".kelvara-Ab12Cd"), 3);
  testing::write_bytes(dir, ".kelvara-Ef34Gh/画地.shp", "another export at work");
  testing::write_bytes(dir, ".kelvara-Ij56Kl/メモ.txt", "not ours");
  age(dir.file(".kelvara-Ij56Kl"), 3);
  {
    StagingFolder staging = StagingFolder::for_folder(dir.file("出力"), kParts);
    ASSERT_FALSE(staging.error().has_value()) << *staging.error();
    ASSERT_FALSE(staging.write("画地.shp", "new").has_value());
    ASSERT_FALSE(staging.commit().has_value());
  }
  EXPECT_EQ(names_in(testing::utf8_path(dir.path())),
            (std::set<std::string>{"出力", ".kelvara-Ef34Gh", ".kelvara-Ij56Kl"}));
}

}  // namespace
}  // namespace kelvara
