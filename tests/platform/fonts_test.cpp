// The fonts a PDF report embeds on Windows: the face asked for (or what stands in for it) from
// the system's fonts folder or the user's, else a Japanese face of fixed pitch that is there
// (ＭＳ ゴシック first), then the faces for what those lack; nothing at all, so that the report
// says it has no font, when no Japanese face of fixed pitch is installed.
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#endif

namespace kelvara {
namespace {

constexpr const char* kSystem = "C:\\Windows\\Fonts";
constexpr const char* kUser = "C:\\Users\\測量 太郎\\AppData\\Local\\Microsoft\\Windows\\Fonts";

std::string in(const char* folder, const char* file) { return std::string(folder) + "\\" + file; }

struct FontCase {
  const char* name;
  const char* face;
  std::set<std::string> present;
  std::vector<FontFile> first;  // the list begins with these; the whole list is empty when none
};

const FontCase kCases[] = {
    {"the face's own font from the system's folder",
     "ＭＳ 明朝",
     {in(kSystem, "msmincho.ttc"), in(kSystem, "msgothic.ttc"), in(kSystem, "arial.ttf")},
     {{in(kSystem, "msmincho.ttc"), 0},
      {in(kSystem, "msgothic.ttc"), 0},
      {in(kSystem, "arial.ttf"), 0}}},
    {"ＭＳ ゴシック stands in for a missing face",
     "ＭＳ 明朝",
     {in(kSystem, "BIZ-UDMinchoM.ttc"), in(kSystem, "msgothic.ttc")},
     {{in(kSystem, "msgothic.ttc"), 0}, {in(kSystem, "BIZ-UDMinchoM.ttc"), 0}}},
    {"a face installed for the user alone",
     "ＭＳ 明朝",
     {in(kUser, "ipag.ttf"), in(kSystem, "meiryo.ttc")},
     {{in(kUser, "ipag.ttf"), 0}, {in(kSystem, "meiryo.ttc"), 0}}},
    {"the face's stand-in before the other faces",
     "ＭＳ 明朝",
     {in(kSystem, "msgothic.ttc"), in(kUser, "ipam.ttf")},
     {{in(kUser, "ipam.ttf"), 0}, {in(kSystem, "msgothic.ttc"), 0}}},
    {"the system's copy before the user's",
     "ＭＳ ゴシック",
     {in(kUser, "msgothic.ttc"), in(kSystem, "msgothic.ttc")},
     {{in(kSystem, "msgothic.ttc"), 0}}},
    {"a proportional face asked for by name, its file's second font",
     "ＭＳ Ｐゴシック",
     {in(kSystem, "msgothic.ttc")},
     {{in(kSystem, "msgothic.ttc"), 1}, {in(kSystem, "msgothic.ttc"), 0}}},
    {"only Latin faces: none",
     "ＭＳ 明朝",
     {in(kSystem, "arial.ttf"), in(kSystem, "times.ttf"), in(kSystem, "YuGothR.ttc")},
     {}},
};

TEST(WindowsFonts, TheFaceOrAJapaneseFaceOfFixedPitchComesFirst) {
  for (const FontCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    const auto found = windows_fonts_for(c.face, {kSystem, std::string(kUser) + "\\"},
                                         [&](const std::string& path) {
                                           asked.push_back(path);
                                           return c.present.contains(path);
                                         });
    if (c.first.empty()) {
      EXPECT_TRUE(found.empty()) << found.front().path;
      continue;
    }
    ASSERT_GE(found.size(), c.first.size());
    for (std::size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(found[i].path, c.first[i].path) << i;
      EXPECT_EQ(found[i].index, c.first[i].index) << i;
    }
    for (const FontFile& f : found) EXPECT_TRUE(c.present.contains(f.path)) << f.path;
  }
}

#ifdef _WIN32
// The finder reads the user's folder from the environment as wide characters: a user whose
// name is Japanese has the fonts installed for them alone under a Japanese folder name.
TEST(WindowsFonts, TheUsersFontsFolderUnderAJapaneseNameIsRead) {
  testing::TempDir dir;
  const std::string local = dir.file("測量 太郎");
  std::filesystem::create_directories(testing::fs_path(local + "/Microsoft/Windows/Fonts"));
  const std::string font = testing::write_bytes(dir, "測量 太郎/Microsoft/Windows/Fonts/ipam.ttf",
                                                "an IPA Mincho stand-in");
  std::wstring saved(32768, L'\0');
  const DWORD had = ::GetEnvironmentVariableW(L"LOCALAPPDATA", saved.data(), 32768);
  saved.resize(had < 32768 ? had : 0);
  ASSERT_TRUE(
      ::SetEnvironmentVariableW(L"LOCALAPPDATA", testing::fs_path(local).wstring().c_str()));
  const auto found = system_font_finder()->fonts_for("ＭＳ 明朝");
  ::SetEnvironmentVariableW(L"LOCALAPPDATA", saved.empty() ? nullptr : saved.c_str());
  bool listed = false;
  for (const FontFile& f : found) {
    listed =
        listed || std::filesystem::equivalent(testing::fs_path(f.path), testing::fs_path(font));
  }
  EXPECT_TRUE(listed) << ::testing::PrintToString(found.size());
}
#endif

}  // namespace
}  // namespace kelvara
