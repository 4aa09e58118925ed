// What every output into a folder of files (the shapefiles) does with a target that is not a
// plain new folder or an earlier export of ours: the rules of the file outputs, for a folder. A
// symbolic link is written through to its folder; a link to nothing, a read-only folder, a
// read-only, special or linked file of ours in it and the loaded survey file under one of our
// names are refused with a message naming the path, and everything stays as it was; an
// interrupted export leaves no hidden folder. (A file saved into the folder while the export
// runs, and the hidden folders a killed export left, are the staging folder's own tests, in
// tests/platform, which run on Windows too.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/staging_folder.h"
#include "tests/faults/writers.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

using testing::Entry;
using testing::snapshot;

std::string put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// An earlier export of ours: the shapefile set with made-up content.
void earlier_export(const fs::path& folder) {
  for (const std::string layer : {"parcels", "points"}) {
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
      put(folder / (layer + ext), "old " + layer + ext);
    }
  }
}

bool any_hidden(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().filename().string().starts_with(".")) return true;
  }
  return false;
}

struct FolderCase {
  const char* name;
  // Prepares the target in dir and returns the path to give.
  std::function<std::string(const fs::path& dir, const std::string& input)> make;
  const char* refusal;  // the reason the message gives; nullptr when the export goes through
  std::function<void(const fs::path& dir)> check = nullptr;
};

const FolderCase kCases[] = {
    {"a symbolic link to an earlier export",
     [](const fs::path& dir, const std::string&) {
       earlier_export(dir / "earlier");
       fs::create_directory_symlink("earlier", dir / "link");
       return (dir / "link").string();
     },
     nullptr,
     [](const fs::path& dir) {
       const auto after = snapshot(dir);
       EXPECT_EQ(after.at("link"), (Entry{"link", "earlier", after.at("link").mode}));
       EXPECT_EQ(after.at("earlier").kind, "folder");
       EXPECT_EQ(after.at("earlier/parcels.dbf").kind, "file");
       EXPECT_NE(after.at("earlier/parcels.dbf").content, "old parcels.dbf");
       EXPECT_FALSE(after.contains("earlier/parcels.prj") &&
                    after.at("earlier/parcels.prj").content == "old parcels.prj");
     }},
    {"a symbolic link to nothing",
     [](const fs::path& dir, const std::string&) {
       fs::create_directory_symlink("missing", dir / "dangling");
       return (dir / "dangling").string();
     },
     "リンク先"},
    {"a folder name ending in a slash",
     [](const fs::path& dir, const std::string&) { return (dir / "new").string() + "/"; }, nullptr,
     [](const fs::path& dir) {
       EXPECT_EQ(snapshot(dir).at("new/parcels.shp").kind, "file");
       EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "new");
     }},
    {"an earlier export named with a slash at the end",
     [](const fs::path& dir, const std::string&) {
       earlier_export(dir / "earlier");
       return (dir / "earlier").string() + "//";
     },
     nullptr,
     [](const fs::path& dir) {
       EXPECT_NE(snapshot(dir).at("earlier/parcels.dbf").content, "old parcels.dbf");
     }},
    {"a read-only folder",
     [](const fs::path& dir, const std::string&) {
       earlier_export(dir / "shapes");
       fs::permissions(dir / "shapes", fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::group_read | fs::perms::group_exec);
       return (dir / "shapes").string();
     },
     "読み取り専用のフォルダーです"},
    {"a read-only file of ours in the folder",
     [](const fs::path& dir, const std::string&) {
       earlier_export(dir / "shapes");
       fs::permissions(dir / "shapes" / "parcels.dbf", fs::perms::owner_read);
       return (dir / "shapes").string();
     },
     "読み取り専用のファイルです"},
    {"a named pipe under one of our names",
     [](const fs::path& dir, const std::string&) {
       fs::create_directory(dir / "shapes");
       ::mkfifo((dir / "shapes" / "parcels.shp").c_str(), 0644);
       return (dir / "shapes").string();
     },
     "通常のファイルではありません"},
    {"a link under one of our names to a file elsewhere",
     [](const fs::path& dir, const std::string&) {
       put(dir / "elsewhere.dbf", "someone's table");
       fs::create_directory(dir / "shapes");
       fs::create_symlink("../elsewhere.dbf", dir / "shapes" / "parcels.dbf");
       return (dir / "shapes").string();
     },
     "通常のファイルではありません"},
    {"a file of ours with a second name",
     [](const fs::path& dir, const std::string&) {
       earlier_export(dir / "shapes");
       fs::create_hard_link(dir / "shapes" / "points.shp", dir / "kept.shp");
       return (dir / "shapes").string();
     },
     "ハードリンク"},
    {"the loaded survey file under one of our names",
     [](const fs::path& dir, const std::string& input) {
       fs::create_directory(dir / "shapes");
       fs::create_hard_link(input, dir / "shapes" / "parcels.prj");
       return (dir / "shapes").string();
     },
     "読み込んだ SIMA ファイルそのものです"},
    {"a folder with a file that is not ours",
     [](const fs::path& dir, const std::string&) {
       earlier_export(dir / "shapes");
       put(dir / "shapes" / "notes.txt", "the surveyor's notes");
       return (dir / "shapes").string();
     },
     "書き出し以外のファイルがあります"},
    {"a file where the folder should be",
     [](const fs::path& dir, const std::string&) { return put(dir / "shapes", "a file"); },
     "同じ名前のファイルがあります"},
};

TEST(FolderPolicy, EveryFolderOutputTreatsLinksAndSpecialTargetsAsFilesAre) {
  testing::TempDir input_dir;
  const std::string input = testing::small_survey(input_dir);
  const std::string input_bytes = testing::read_bytes(input);
  for (const testing::Writer& writer : testing::folder_writers()) {
    for (const FolderCase& c : kCases) {
      SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
      testing::TempDir dir;
      const std::string target = c.make(dir.path(), input);
      const auto before = snapshot(dir.path());
      auto loaded = testing::load_path(input);
      const testing::WriteOutcome outcome = writer.run(*loaded, input, target);
      if (c.refusal == nullptr) {
        EXPECT_TRUE(outcome.succeeded) << ::testing::PrintToString(outcome.messages);
        c.check(dir.path());
      } else {
        EXPECT_FALSE(outcome.succeeded);
        std::string shown = target;
        while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
        EXPECT_NE(testing::message_naming(outcome, shown).find(c.refusal), std::string::npos)
            << ::testing::PrintToString(outcome.messages);
        EXPECT_EQ(snapshot(dir.path()), before);
      }
      EXPECT_FALSE(any_hidden(dir.path()));
      EXPECT_EQ(testing::read_bytes(input), input_bytes);
      std::error_code ignored;
      fs::permissions(dir.path() / "shapes", fs::perms::owner_all, ignored);
    }
  }
}

// The survey file itself kept as shapes/parcels.prj and loaded from there: the export into
// shapes leaves it alone.
TEST(FolderPolicy, TheLoadedFileInsideTheTargetFolderIsKept) {
  testing::TempDir dir;
  fs::create_directory(dir.path() / "shapes");
  const std::string input = testing::small_survey(dir);
  fs::rename(input, dir.path() / "shapes" / "parcels.prj");
  const std::string loaded_path = dir.file("shapes/parcels.prj");
  const std::string bytes = testing::read_bytes(loaded_path);
  for (const testing::Writer& writer : testing::folder_writers()) {
    SCOPED_TRACE(writer.name);
    auto loaded = testing::load_path(loaded_path);
    const testing::WriteOutcome outcome = writer.run(*loaded, loaded_path, dir.file("shapes"));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(testing::message_naming(outcome, dir.file("shapes"))
                  .find("読み込んだ SIMA ファイルそのものです"),
              std::string::npos)
        << ::testing::PrintToString(outcome.messages);
    EXPECT_EQ(testing::read_bytes(loaded_path), bytes);
  }
}

// SIGINT, SIGTERM and SIGHUP during the writing of a set of files remove the staging folder,
// as they remove a file's temporary file, and the program still ends by the signal.
TEST(FolderPolicy, ASignalDuringTheExportLeavesNoStagingFolder) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    testing::TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      StagingFolder staging =
          StagingFolder::for_folder(dir.file("shapes"), {"parcels.shp", "parcels.dbf"});
      if (staging.error() || staging.write("parcels.shp", "partial")) ::_exit(3);
      ::raise(sig);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

}  // namespace
}  // namespace kelvara
