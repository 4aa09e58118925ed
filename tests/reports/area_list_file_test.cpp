/*
 * Checks the text file of the area list. Each line is a number, the parcel name with its blanks
 * removed and a seven-decimal area, ending in CRLF. The order flag picks the number column. The
 * bytes are written in Shift_JIS. The test also checks the save dialog's title, filter and preset
 * names across calls, and that a failed write keeps the old file and shows a message naming the
 * path.
 */
#include "reports/area_list_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/text_file.h"
#include "tests/reports/fixture.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::load_lines;
using testing::report_fixture;

TEST(AreaListFile, LinesWithoutBlanksInBothOrders) {
  const auto name = load_lines(report_fixture(), true);
  // In name order the first column counts rows from 1, and the stored name "1 2" is written as 12.
  EXPECT_EQ(area_list_file_text(*name->store, true),
            "1,9,0.0000000\r\n2,12,50.0000000\r\n3,12-1,100.0000000\r\n");
  // The number column follows the name-order box as it stands when the file is written.
  EXPECT_EQ(area_list_file_text(*name->store, false),
            "1234567,9,0.0000000\r\n3,12,50.0000000\r\n5,12-1,100.0000000\r\n");
  // Loaded in registration-number order, the rows come sorted by that number: 3, 5, then 1234567.
  const auto regno = load_lines(report_fixture(), false);
  EXPECT_EQ(area_list_file_text(*regno->store, false),
            "3,12,50.0000000\r\n5,12-1,100.0000000\r\n1234567,9,0.0000000\r\n");
}

TEST(AreaListFile, WritesShiftJisAndOffersTheLastNameNextTime) {
  testing::TempDir dir;
  const auto l = load_lines({"A01,1,K1,0,0,", "D00,1,甲,1,", "B01,1,K1,"});
  ScriptedFiles files;
  ScriptedMessages messages;
  TextFileDialog dialog;
  const std::string path = dir.file("list.txt");
  // The longer old content shows that writing replaces the whole file rather than leaving a tail
  // of it.
  testing::write_bytes(dir, "list.txt", "an older and much longer content\r\n");
  // One dialog answer per call: the existing file, a cancel, then a new name.
  files.answers = {path, std::nullopt, dir.file("other.txt")};

  EXPECT_TRUE(write_area_list_file(*l->store, true, files, messages, dialog));
  EXPECT_EQ(testing::read_bytes(path), "1,\x8D\x62,0.0000000\r\n");              // 甲 in Shift_JIS
  EXPECT_FALSE(write_area_list_file(*l->store, true, files, messages, dialog));  // cancelled
  EXPECT_TRUE(write_area_list_file(*l->store, true, files, messages, dialog));

  ASSERT_EQ(files.requests.size(), 3u);
  EXPECT_EQ(files.requests[0].title, "テキスト登録");
  EXPECT_EQ(files.requests[0].filter, "*.txt|*.txt");
  // First beside the survey, named after it; then the name chosen last for this survey.
  const std::string& survey = l->store->loaded_file;
  ASSERT_EQ(survey.substr(survey.size() - 4), ".SIM");
  EXPECT_EQ(files.requests[0].preset_name, survey.substr(0, survey.size() - 4) + "_面積一覧.txt");
  EXPECT_EQ(files.requests[1].preset_name, path);
  EXPECT_EQ(files.requests[2].preset_name, path);  // a cancel keeps the remembered name
  // The dialog remembers the third answer, though the preset it offered was still the first path.
  EXPECT_EQ(dialog.last_chosen(), dir.file("other.txt"));
  EXPECT_TRUE(messages.shown.empty());
}

TEST(AreaListFile, UnwritableTargetKeepsTheOldFileAndNamesThePath) {
  testing::TempDir dir;
  const auto l = load_lines(report_fixture());
  const std::string path = testing::write_bytes(dir, "keep.txt", "old\r\n");
  ScriptedFiles files;
  ScriptedMessages messages;
  TextFileDialog dialog;

  {
    // Writes fail with ENOSPC only inside this block, so the later case runs without the fault.
    const testing::WriteFault full_disk(ENOSPC);
    files.answers = {path};
    EXPECT_FALSE(write_area_list_file(*l->store, true, files, messages, dialog));
  }
  // The failed write leaves the earlier content as it was.
  EXPECT_EQ(testing::read_bytes(path), "old\r\n");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find(path), std::string::npos);

  const std::string missing = dir.file("no-such-folder/list.txt");
  files.answers = {missing};
  EXPECT_FALSE(write_area_list_file(*l->store, true, files, messages, dialog));
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_NE(messages.shown[1].find(missing), std::string::npos);
  // A folder that does not exist gives a second message naming the path and creates no file.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace kelvara
