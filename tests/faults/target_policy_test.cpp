// What every output does with a target that is not a plain new or old file: one policy for
// text files and PDFs alike. A symbolic link is written through to its file; an existing file
// keeps its mode and owner; a read-only file, a special file, a file with a second name and
// the loaded survey file itself are refused with a message naming the path, and stay exactly
// as they were, with nothing left beside them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "tests/faults/writers.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

using testing::Entry;
using testing::snapshot;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

struct TargetCase {
  const char* name;
  // Prepares the target in dir and returns the path to give; empty when this machine cannot
  // make such a target.
  std::function<std::string(const fs::path& dir, const std::string& input)> make;
  const char* refusal;  // the reason the message gives; nullptr when the write goes through
  // For a write that goes through: what must hold afterwards.
  std::function<void(const fs::path& dir, const std::string& target)> check = nullptr;
};

std::string put(const fs::path& dir, const std::string& name, const std::string& bytes) {
  std::ofstream((dir / name), std::ios::binary) << bytes;
  return (dir / name).string();
}

const TargetCase kCases[] = {
    {"a symbolic link to a file",
     [](const fs::path& dir, const std::string&) {
       put(dir, "old.txt", "old");
       fs::create_symlink("old.txt", dir / "link.txt");
       return (dir / "link.txt").string();
     },
     nullptr,
     [](const fs::path& dir, const std::string&) {
       const auto after = snapshot(dir);
       ASSERT_EQ(after.size(), 2u);
       EXPECT_EQ(after.at("link.txt").kind, "link");
       EXPECT_EQ(after.at("link.txt").content, "old.txt");
       EXPECT_EQ(after.at("old.txt").kind, "file");
       EXPECT_NE(after.at("old.txt").content, "old");
       EXPECT_FALSE(after.at("old.txt").content.empty());
     }},
    {"a symbolic link to nothing",
     [](const fs::path& dir, const std::string&) {
       fs::create_symlink("missing.txt", dir / "dangling.txt");
       return (dir / "dangling.txt").string();
     },
     "リンク先のファイルがありません"},
    {"a file with a second name (hard link)",
     [](const fs::path& dir, const std::string&) {
       put(dir, "a.txt", "old");
       fs::create_hard_link(dir / "a.txt", dir / "b.txt");
       return (dir / "b.txt").string();
     },
     "ハードリンク"},
    {"a read-only file",
     [](const fs::path& dir, const std::string&) {
       const std::string path = put(dir, "read-only.txt", "old");
       ::chmod(path.c_str(), 0444);
       return path;
     },
     "読み取り専用のファイルです"},
    {"a named pipe",
     [](const fs::path& dir, const std::string&) {
       const std::string path = (dir / "pipe").string();
       ::mkfifo(path.c_str(), 0644);
       return path;
     },
     "通常のファイルではありません"},
    {"a link to a named pipe, as /dev/stdout is",
     [](const fs::path& dir, const std::string&) {
       ::mkfifo((dir / "pipe").c_str(), 0644);
       fs::create_symlink("pipe", dir / "stdout");
       return (dir / "stdout").string();
     },
     "通常のファイルではありません"},
    {"a device",
     [](const fs::path& dir, const std::string&) {
       const std::string path = (dir / "null").string();
       return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? path : std::string();
     },
     "通常のファイルではありません"},
    {"a file with its own mode and owner",
     [](const fs::path& dir, const std::string&) {
       const std::string path = put(dir, "shared.txt", "old");
       if (::geteuid() == 0 && ::chown(path.c_str(), 4242, 4343) != 0) return std::string();
       ::chmod(path.c_str(), 0640);
       return path;
     },
     nullptr,
     [](const fs::path&, const std::string& target) {
       const struct stat st = stat_of(target);
       EXPECT_EQ(st.st_mode & 07777, 0640u);
       if (::geteuid() == 0) {
         EXPECT_EQ(st.st_uid, 4242u);
         EXPECT_EQ(st.st_gid, 4343u);
       }
       EXPECT_NE(testing::read_bytes(target), "old");
     }},
    {"the loaded survey file", [](const fs::path&, const std::string& input) { return input; },
     "読み込んだ SIMA ファイルそのものです"},
    {"a link to the loaded survey file",
     [](const fs::path& dir, const std::string& input) {
       fs::create_symlink(input, dir / "survey-link.SIM");
       return (dir / "survey-link.SIM").string();
     },
     "読み込んだ SIMA ファイルそのものです"},
    {"a second name of the loaded survey file",
     [](const fs::path& dir, const std::string& input) {
       fs::create_hard_link(input, dir / "survey-too.SIM");
       return (dir / "survey-too.SIM").string();
     },
     "読み込んだ SIMA ファイルそのものです"},
    {"a name whose bytes are not UTF-8",
     [](const fs::path& dir, const std::string&) { return (dir / "\xff\xfe-out").string(); },
     nullptr,
     [](const fs::path& dir, const std::string&) {
       const auto after = snapshot(dir);
       ASSERT_EQ(after.size(), 1u);
       EXPECT_EQ(after.begin()->first, "\xff\xfe-out");
       EXPECT_FALSE(after.begin()->second.content.empty());
     }},
};

TEST(TargetPolicy, EveryOutputTreatsLinksAndSpecialFilesAlike) {
  testing::TempDir input_dir;
  const std::string input = testing::small_survey(input_dir);
  const std::string input_bytes = testing::read_bytes(input);
  for (const testing::Writer& writer : testing::file_writers()) {
    for (const TargetCase& c : kCases) {
      SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
      testing::TempDir dir;
      const std::string target = c.make(dir.path(), input);
      if (target.empty()) continue;  // e.g. no device nodes in this container
      const auto before = snapshot(dir.path());
      const auto input_before = snapshot(input_dir.path());
      auto loaded = testing::load_path(input);
      const testing::WriteOutcome outcome = writer.run(*loaded, input, target);
      if (c.refusal == nullptr) {
        EXPECT_TRUE(outcome.succeeded) << ::testing::PrintToString(outcome.messages);
        c.check(dir.path(), target);
      } else {
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_NE(testing::message_naming(outcome, target).find(c.refusal), std::string::npos)
            << ::testing::PrintToString(outcome.messages);
        EXPECT_EQ(snapshot(dir.path()), before);
        EXPECT_EQ(snapshot(input_dir.path()), input_before);
      }
      EXPECT_EQ(testing::read_bytes(input), input_bytes);
    }
  }
}

}  // namespace
}  // namespace kelvara
