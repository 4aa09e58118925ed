#include "precision/precision_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/scripted.h"
#include "platform/text_file.h"
#include "tests/precision/parcels.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::store_of;

TEST(PrecisionText, TheFourLineExampleThroughTheBoxAndTheDialog) {
  testing::TempDir dir;
  auto store = store_of({{"1", 100.5}, {"2", 200.25}, {"道1", 50}});
  ScriptedServices platform;
  TextFileDialog dialog;
  platform.input.answers = {std::string("350.75")};
  platform.files.answers = {dir.file("out.txt")};
  write_precision_text(*store, platform.services(), dialog);

  EXPECT_EQ(testing::read_cp932(dir.file("out.txt")),
            "普通地番,2,300.75\r\n道,1,50\r\n3,350.75,'筆合計　集計面積\r\n,350.75,'外周面積\r\n");
  ASSERT_EQ(platform.input.requests.size(), 1u);
  const ScriptedInput::Request& box = platform.input.requests[0];
  EXPECT_EQ(box.prompt, "外周の面積");
  EXPECT_EQ(box.title, "外周面積入力");
  EXPECT_EQ(box.default_text, "350.75");
  EXPECT_EQ(box.x_twips, 500);
  EXPECT_EQ(box.y_twips, 500);
  ASSERT_EQ(platform.files.requests.size(), 1u);
  EXPECT_EQ(platform.files.requests[0].title, "テキスト登録");
  EXPECT_EQ(platform.files.requests[0].filter, "*.txt|*.txt");
  // A data set with no survey file behind it: the output's name alone.
  EXPECT_EQ(platform.files.requests[0].preset_name, "精度管理表.txt");
  EXPECT_TRUE(platform.messages.shown.empty());

  // The dialog offers the name chosen last; a cancelled box still writes one empty line.
  platform.input.answers = {std::string("")};
  platform.files.answers = {dir.file("second.txt")};
  write_precision_text(*store, platform.services(), dialog);
  EXPECT_EQ(platform.files.requests[1].preset_name, dir.file("out.txt"));
  EXPECT_EQ(testing::read_bytes(dir.file("second.txt")), "\r\n");

  // A cancelled file choice writes nothing and says nothing.
  platform.input.answers = {std::nullopt};
  write_precision_text(*store, platform.services(), dialog);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  EXPECT_TRUE(platform.messages.shown.empty());
}

TEST(PrecisionText, LinesOfTheTextVariant) {
  struct Case {
    std::vector<testing::LotEntry> parcels;
    const char* answer;
    const char* text;
  };
  const Case cases[] = {
      // No parcels: the total line with 0 and 0.
      {{}, "12.5m", "0,0,'筆合計　集計面積\r\n,12.5,'外周面積\r\n"},
      // 未定 and 農道 are ordinary lots here; slots 13 to 18 have no label; area 0 shows no row
      // but counts on the total line; an answer without a number is an outer area of 0.
      {{{"3未定", 1.5}, {"農道", 2}, {"130001", 0.25}, {"堤", 0}, {"200000", 9}},
       "abc",
       "普通地番,2,3.5\r\n,1,0.25\r\n5,3.75,'筆合計　集計面積\r\n,0,'外周面積\r\n"},
      // At most 15 significant digits.
      {{{"1", 0.1}, {"2", 0.2}},
       "1",
       "普通地番,2,0.3\r\n2,0.3,'筆合計　集計面積\r\n,1,'外周面積\r\n"},
  };
  for (const Case& c : cases) {
    auto store = store_of(c.parcels);
    EXPECT_EQ(precision_text(*store, c.answer), c.text) << c.answer;
  }
  auto store = store_of({{"1", 123.4567891}});
  EXPECT_EQ(
      precision_text(*store, outer_area_default(*store)),
      "普通地番,1,123.4567891\r\n1,123.4567891,'筆合計　集計面積\r\n,123.4567891,'外周面積\r\n");
}

TEST(PrecisionText, AFailedWriteIsReportedAndLeavesTheFileAsItWas) {
  testing::TempDir dir;
  auto store = store_of({{"1", 10}});
  ScriptedServices platform;
  TextFileDialog dialog;
  const std::string existing = testing::write_bytes(dir, "keep.txt", "old");
  platform.files.answers = {existing, dir.file("missing/new.txt")};

  {
    const testing::WriteFault full_disk(ENOSPC);
    write_precision_text(*store, platform.services(), dialog);
  }
  EXPECT_EQ(testing::read_bytes(existing), "old");
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_NE(platform.messages.shown[0].find(existing), std::string::npos);

  write_precision_text(*store, platform.services(), dialog);
  ASSERT_EQ(platform.messages.shown.size(), 2u);
  EXPECT_NE(platform.messages.shown[1].find(dir.file("missing/new.txt")), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

}  // namespace
}  // namespace kelvara
