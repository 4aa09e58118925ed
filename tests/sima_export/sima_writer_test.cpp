#include "sima_export/sima_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "core/ordering.h"
#include "platform/text_file.h"
#include "sima_export/plot.h"
#include "sima_export/point_search.h"
#include "sima_export/sima_options.h"
#include "tests/sima_export/example_data.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::Loaded;
using testing::TempDir;

MainSettings with_range(const std::string& range, bool exclude_parcel_points = true) {
  MainSettings settings;
  settings.range_text = range;
  settings.exclude_parcel_points = exclude_parcel_points;
  return settings;
}

// Runs the export command with path as the file chosen, with the window's export options.
void export_to(Loaded& data, const MainSettings& settings, SimaExportOptions& options,
               ScriptedServices& platform, const std::string& path) {
  platform.files.answers.push_back(path);
  sima_make(*data.store, data.list, settings, options, platform.services());
}

// Point numbers of the A01 lines of a written text.
std::set<int> a01_numbers(const std::string& text) {
  std::set<int> numbers;
  for (std::size_t at = text.find("A01,"); at != std::string::npos;
       at = text.find("A01,", at + 1)) {
    numbers.insert(std::stoi(text.substr(at + 4)));
  }
  return numbers;
}

bool any_found_mark_left(const SurveyStore& store) {
  for (std::int32_t p = 0; p <= store.max_point_no; ++p) {
    if (store.pt_state[SurveyStore::idx(p)] == kFoundInRange) return true;
  }
  return false;
}

TEST(SimaWriter, WritesTheExampleFileByteForByte) {
  TempDir dir;
  auto data = testing::load_lines(testing::kExampleSurvey);
  data->select_rows({0});
  ScriptedServices platform;
  SimaExportOptions options;
  export_to(*data, with_range("0"), options, platform, dir.file("out.SIM"));

  EXPECT_EQ(
      testing::read_bytes(dir.file("out.SIM")),
      testing::crlf_lines({"Z00,,", "G00,01,", "A00,", "A01,3,K3,100.500,-20.250,0.000,",
                           "A01,7,K7,101.000,-19.000,0.000,", "A99,", "Z00,,", "D00,1,12-1,1,",
                           "B01,3,K3,", "B01,7,K7,", "B01,3,K3,", "D99,", "Z00,"}));
  ASSERT_EQ(platform.files.requests.size(), 1u);
  // A save dialog that completes a bare name with .SIM; the export asks about an existing
  // file itself, so the dialog does not ask too.
  const FileChoice& choice = platform.files.requests[0];
  EXPECT_EQ(choice.filter, "*.SIM|*.SIM");
  EXPECT_TRUE(choice.save);
  EXPECT_EQ(choice.default_suffix, "SIM");
  EXPECT_FALSE(choice.ask_overwrite);
  // Said with the file and the numbers the next export (also after a restart) starts from.
  const std::string registered =
      "登録しました：\n" + dir.file("out.SIM") +
      "\n次の書き出しの開始番号は 画地 2 です（次回の起動にも引き継ぎます）。";
  EXPECT_EQ(platform.messages.shown, std::vector<std::string>{registered});
  EXPECT_EQ(platform.messages.informed, std::vector<std::string>{registered});
  EXPECT_EQ(options.parcel_start, 2);  // 0 is taken as 1, then advanced
  EXPECT_EQ(options.point_start, 0);   // untouched without renumbering
}

TEST(SimaWriter, RenumbersPointsAndAdvancesBothStartNumbers) {
  auto data = testing::load_lines(testing::kExampleSurvey);
  data->select_rows({0});
  const SimaExportOptions options{.renumber = true, .point_start = 101, .parcel_start = 1};
  const SimaFileText file = sima_file_text(*data->store, data->list, with_range("0"), options);
  EXPECT_EQ(file.text, testing::crlf_lines(
                           {"Z00,,", "G00,01,", "A00,", "A01,101,K3,100.500,-20.250,0.000,",
                            "A01,102,K7,101.000,-19.000,0.000,", "A99,", "Z00,,", "D00,1,12-1,1,",
                            "B01,101,K3,", "B01,102,K7,", "B01,101,K3,", "D99,", "Z00,"}));
  EXPECT_EQ(file.next.point_start, 103);
  EXPECT_EQ(file.next.parcel_start, 2);
}

TEST(SimaWriter, SecondRenumberedExportContinuesTheNumbers) {
  auto data =
      testing::load_lines({"A01,1,P1,0,0,", "A01,2,P2,10,0,", "A01,3,P3,10,10,", "A01,4,P4,0,10,",
                           "A01,5,P5,20,0,", "D00,1,1,1,", "B01,1,P1,", "B01,2,P2,", "B01,3,P3,",
                           "B01,4,P4,", "D00,2,2,1,", "B01,2,P2,", "B01,5,P5,", "B01,3,P3,"});
  SurveyStore& store = *data->store;
  data->select_rows({0});
  const SimaFileText first =
      sima_file_text(store, data->list, with_range("0"), {.renumber = true, .point_start = 1});
  EXPECT_NE(first.text.find("A01,4,P4,"), std::string::npos);
  EXPECT_NE(first.text.find("D00,1,1,1,"), std::string::npos);

  data->list.clear_parcels();
  data->select_rows({1});
  const SimaFileText second = sima_file_text(store, data->list, with_range("0"), first.next);
  EXPECT_EQ(second.text,
            testing::crlf_lines({"Z00,,", "G00,01,", "A00,", "A01,5,P2,10.000,0.000,0.000,",
                                 "A01,6,P3,10.000,10.000,0.000,", "A01,7,P5,20.000,0.000,0.000,",
                                 "A99,", "Z00,,", "D00,2,2,1,", "B01,5,P2,", "B01,7,P5,",
                                 "B01,6,P3,", "D99,", "Z00,"}));
  EXPECT_EQ(second.next.point_start, 8);
  EXPECT_EQ(second.next.parcel_start, 3);
}

// A parcel at the origin; point 5 lies 5 m away, point 6 just inside 5 m, point 7 belongs to
// an unselected parcel 3 m away.
const std::vector<std::string> kNeighbours = {
    "A01,1,B1,0,0,", "A01,2,B2,-1,0,", "A01,3,B3,-1,-1,", "A01,5,N5,3,4,", "A01,6,N6,3,3.999,",
    "A01,7,U7,0,3,", "A01,8,U8,0,30,", "D00,1,1,1,",      "B01,1,B1,",     "B01,2,B2,",
    "B01,3,B3,",     "D00,2,2,1,",     "B01,7,U7,",       "B01,8,U8,",     "B01,1,B1,"};

TEST(SimaWriter, RangeSearchTakesPointsStrictlyInsideTheRange) {
  struct Case {
    std::string range;
    bool exclude_parcel_points;
    std::set<int> written;
  };
  const Case cases[] = {
      {"5", true, {1, 2, 3, 6}},      // 5 is exactly 5 m away: not taken
      {"5", false, {1, 2, 3, 6, 7}},  // a boundary point of the other parcel only unchecked
      {"5.01", true, {1, 2, 3, 5, 6}}, {"50", false, {1, 2, 3, 5, 6, 7, 8}},
      {"0", false, {1, 2, 3}},         {"", false, {1, 2, 3}},
      {"abc", false, {1, 2, 3}},       {"-5", false, {1, 2, 3}},
  };
  auto data = testing::load_lines(kNeighbours);
  data->select_rows({0});
  // One data set throughout: a search without range must not bring back earlier finds, and
  // the survey stays as loaded.
  const std::vector<std::int32_t> loaded = data->store->pt_state;
  for (const Case& c : cases) {
    SCOPED_TRACE("range " + c.range);
    const SimaFileText file =
        sima_file_text(*data->store, data->list, with_range(c.range, c.exclude_parcel_points));
    EXPECT_EQ(a01_numbers(file.text), c.written);
    EXPECT_EQ(data->store->pt_state, loaded);
  }
}

// An export writes the points of its own selection alone: a parcel selected for an earlier
// export is not written again by one whose list does not reach that parcel.
TEST(SimaWriter, AnExportDoesNotSeeTheSelectionOfAnEarlierOne) {
  auto data = testing::load_lines(kNeighbours);
  data->select_rows({1});
  ASSERT_EQ(a01_numbers(sima_file_text(*data->store, data->list, with_range("0")).text),
            (std::set<int>{1, 7, 8}));
  ListSelection first_row = ListSelection::for_rows(2);
  first_row.selected[0] = true;
  EXPECT_EQ(a01_numbers(sima_file_text(*data->store, first_row, with_range("0")).text),
            (std::set<int>{1, 2, 3}));
  EXPECT_EQ(plot_text(*data->store, first_row, with_range("0")).find("A01,7,"), std::string::npos);
}

// Brute force over every point: what the indexed search must find when no two X values share
// one index entry value.
std::set<int> found_by_distance(const SurveyStore& store, const PointMarks& marks, double range,
                                bool exclude) {
  std::set<int> selected;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (marks[p] == kSelectedBoundary) selected.insert(p);
  }
  std::set<int> found = selected;
  for (std::int32_t q = 1; q <= store.max_point_no; ++q) {
    const std::int32_t state = marks[q];
    if (!(state == kLoaded || (state == kBoundary && !exclude))) continue;
    for (int p : selected) {
      const double dx = store.pt_x[SurveyStore::idx(p)] - store.pt_x[SurveyStore::idx(q)];
      const double dy = store.pt_y[SurveyStore::idx(p)] - store.pt_y[SurveyStore::idx(q)];
      if (std::sqrt(dx * dx + dy * dy) < range) found.insert(q);
    }
  }
  return found;
}

TEST(SimaWriter, IndexedSearchFindsWhatTheDistancesGiveOnADistrict) {
  auto data = testing::load_path(std::string(KELVARA_TEST_DATA) + "/district-600.SIM");
  ASSERT_GT(data->store->max_point_no, 300);
  for (const bool exclude : {true, false}) {
    for (const int row : {0, 17, 45}) {
      SCOPED_TRACE(row);
      data->list.clear_parcels();
      data->select_rows({row});
      const PointMarks marks = export_marks(*data->store, data->list, with_range("0"));
      const std::set<int> expected = found_by_distance(*data->store, marks, 25, exclude);
      const SimaFileText file = sima_file_text(*data->store, data->list, with_range("25", exclude));
      EXPECT_EQ(a01_numbers(file.text), expected);
      EXPECT_GT(expected.size(), 5u);
    }
  }
}

TEST(SimaWriter, StrideStartsTheScanAtTheLastSlotAboveTheWindow) {
  // 99 points far above, then B and A whose X share one 32-bit index value (A exactly 10 m
  // above the selected point P, B 9.999 m), 100 points inside the X window but far off in Y,
  // then P. From slot 1 the scan strides to slot 201 (inside the window), steps back to slot
  // 101 (A) and goes on from there: B in slot 100 is never compared, although it lies within
  // the range. This is how the export selects points, and files depend on it.
  std::vector<std::string> lines;
  for (int i = 1; i <= 99; ++i)
    lines.push_back("A01," + std::to_string(i) + ",F,300000," + std::to_string(i) + ",");
  lines.push_back("A01,100,B,100009.999,0,");
  lines.push_back("A01,101,A,100010,0,");
  for (int i = 0; i < 100; ++i) {  // X from 100009.900 down to 100004.950
    const int mm = 100'009'900 - 50 * i;
    lines.push_back("A01," + std::to_string(102 + i) + ",M," + std::to_string(mm / 1000) + "." +
                    std::to_string(1000 + mm % 1000).substr(1) + ",5000,");
  }
  lines.push_back("A01,202,P,100000,0,");
  lines.push_back("D00,1,1,1,");
  lines.push_back("B01,202,P,");
  auto data = testing::load_lines(lines);
  order_x_index(*data->store);
  const SurveyStore& store = *data->store;
  ASSERT_EQ(store.xsort_pt[100], 100);
  ASSERT_EQ(store.xsort_pt[101], 101);
  ASSERT_EQ(store.xsort_pt[202], 202);
  data->select_rows({0});
  EXPECT_EQ(a01_numbers(sima_file_text(*data->store, data->list, with_range("10")).text),
            std::set<int>{202});
  // With a range that reaches past the stride's landing slot B is found by the scan.
  EXPECT_EQ(a01_numbers(sima_file_text(*data->store, data->list, with_range("11")).text),
            (std::set<int>{100, 101, 202}));
}

TEST(SimaWriter, LongNumbersNamesWithBlanksAndRepeatedPoints) {
  auto data =
      testing::load_lines({"A01,123456,K 1 2,1.5,-0.0004,", "A01,200000,ABCDEFGHIJKLMNOPQ,-2,3,",
                           "D00,5,12 - 1,1,", "B01,123456,K,", "B01,200000,X,", "B01,123456,K,"});
  data->select_rows({0});
  const SimaFileText file = sima_file_text(*data->store, data->list, with_range("0"));
  EXPECT_EQ(file.text, testing::crlf_lines(
                           {"Z00,,", "G00,01,", "A00,", "A01,123456,K12,1.500,0.000,0.000,",
                            "A01,200000,ABCDEFGHIJKLMNOPQ,-2.000,3.000,0.000,", "A99,", "Z00,,",
                            "D00,1,12 - 1,1,", "B01,123456,K12,", "B01,200000,ABCDEFGHIJKLMNO,",
                            "B01,123456,K12,", "D99,", "Z00,"}));
}

TEST(SimaWriter, CancelledChoiceOrQuestionLeavesTheFileAndTheMarks) {
  TempDir dir;
  const std::string path = testing::write_bytes(dir, "old.SIM", "old contents");
  auto data = testing::load_lines(kNeighbours);
  data->select_rows({0});
  ScriptedServices platform;
  SimaExportOptions options;
  platform.messages.answers.push_back(false);
  export_to(*data, with_range("50"), options, platform, path);
  EXPECT_EQ(platform.messages.shown,
            std::vector<std::string>{"old.SIM は既存ファイルです。上書きしますか？"});
  EXPECT_EQ(testing::read_bytes(path), "old contents");
  EXPECT_EQ(data->store->pt_state[1], kBoundary);  // not even marked
  EXPECT_EQ(options.parcel_start, 0);

  sima_make(*data->store, data->list, with_range("50"), options,
            platform.services());  // chooser cancels
  EXPECT_EQ(platform.messages.shown.size(), 1u);

  export_to(*data, with_range("50"), options, platform, path);  // OK this time
  EXPECT_EQ(platform.messages.shown.back().rfind("登録しました：\n" + path + "\n", 0), 0u);
  EXPECT_EQ(a01_numbers(testing::read_cp932(path)), (std::set<int>{1, 2, 3, 5, 6}));
}

// Stopped by the user while the text is built: no file, the earlier one untouched, the start
// numbers and marks as they were, and nothing said.
TEST(SimaWriter, StoppedExportWritesNothing) {
  TempDir dir;
  const std::string earlier = testing::write_bytes(dir, "old.SIM", "old contents");
  auto data = testing::load_lines(kNeighbours);
  data->select_rows({0});
  SimaExportOptions options{.renumber = true, .point_start = 7, .parcel_start = 3};
  for (const std::string& path : {dir.file("new.SIM"), earlier}) {
    ScriptedServices platform;
    platform.progress.stop_at = 2;
    export_to(*data, with_range("50"), options, platform, path);
    ASSERT_EQ(platform.progress.tasks.size(), 1u);
    EXPECT_TRUE(platform.progress.tasks[0].finished);
    EXPECT_EQ(platform.messages.shown.size(), path == earlier ? 1u : 0u);  // the overwrite question
    EXPECT_EQ(options.point_start, 7);
    EXPECT_EQ(options.parcel_start, 3);
    EXPECT_FALSE(any_found_mark_left(*data->store));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.SIM")));
  EXPECT_EQ(testing::read_bytes(earlier), "old contents");
}

// A file that could not be written used no numbers: the next export starts where this one did.
TEST(SimaWriter, UnwritableFileIsReportedAndUsesNoNumbers) {
  TempDir dir;
  auto data = testing::load_lines(kNeighbours);
  data->select_rows({0});
  SimaExportOptions options{.renumber = true, .point_start = 1};
  ScriptedServices platform;

  const std::string missing = dir.file("no-such-folder/out.SIM");
  export_to(*data, with_range("50"), options, platform, missing);
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  EXPECT_NE(platform.messages.shown[0].find(missing), std::string::npos);
  EXPECT_FALSE(file_exists(missing));
  EXPECT_EQ(options.point_start, 1);
  EXPECT_EQ(options.parcel_start, 0);
  EXPECT_FALSE(any_found_mark_left(*data->store));

  const std::string path = testing::write_bytes(dir, "full.SIM", "old contents");
  {
    const testing::WriteFault full_disk(ENOSPC);
    export_to(*data, with_range("50"), options, platform, path);
  }
  ASSERT_EQ(platform.messages.shown.size(), 3u);  // the question, then the failure
  EXPECT_NE(platform.messages.shown[2].find(path), std::string::npos);
  EXPECT_EQ(testing::read_bytes(path), "old contents");
  EXPECT_EQ(options.point_start, 1);
  EXPECT_EQ(options.parcel_start, 0);

  // Written, the numbers advance past those used.
  export_to(*data, with_range("50"), options, platform, dir.file("written.SIM"));
  EXPECT_NE(platform.messages.shown.back().find("座標 6"), std::string::npos);
  EXPECT_EQ(options.point_start, 6);
  EXPECT_EQ(options.parcel_start, 2);
}

// A renumbered file whose numbers pass the largest point number a load takes would lose those
// points when read back: refused with a message, and nothing written or advanced.
TEST(SimaWriter, NumbersTheFileCouldNotLoadBackAreRefused) {
  TempDir dir;
  auto data = testing::load_lines(testing::kExampleSurvey);
  data->select_rows({0});
  SurveyStore& store = *data->store;
  // Two points to number: 499,999 and 500,000.
  SimaExportOptions options{.renumber = true, .point_start = SurveyStore::kMaxPointNo};
  ScriptedServices platform;
  export_to(*data, with_range("0"), options, platform, dir.file("out.SIM"));
  EXPECT_EQ(platform.messages.shown, std::vector<std::string>{kSimaPointNumbersTooLarge});
  EXPECT_FALSE(file_exists(dir.file("out.SIM")));
  EXPECT_EQ(options.point_start, SurveyStore::kMaxPointNo);

  options.point_start = SurveyStore::kMaxPointNo - 1;  // exactly enough
  const SimaFileText enough = sima_file_text(store, data->list, with_range("0"), options);
  EXPECT_FALSE(enough.error);
  EXPECT_EQ(enough.next.point_start, SurveyStore::kMaxPointNo + 1);

  // Parcel numbers are only limited by their 32 bits.
  options.renumber = false;
  options.parcel_start = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(sima_file_text(store, data->list, with_range("0"), options).error,
            kSimaNumbersExhausted);
}

// Loads a file, exports it and loads the export: the same parcels with the same areas.
void expect_round_trip(const std::string& source, bool renumber, const std::string& range) {
  TempDir dir;
  auto original = testing::load_path(source);
  ASSERT_EQ(original->outcome.status, LoadStatus::kLoaded);
  original->list.select_all_parcels();
  SimaExportOptions options{.renumber = renumber, .point_start = 1};
  ScriptedServices platform;
  export_to(*original, with_range(range, false), options, platform, dir.file("back.SIM"));
  ASSERT_EQ(platform.messages.shown.size(), 1u);
  ASSERT_EQ(platform.messages.shown[0].rfind("登録しました：", 0), 0u)
      << platform.messages.shown[0];

  auto back = testing::load_path(dir.file("back.SIM"));
  EXPECT_TRUE(back->messages.shown.empty());
  EXPECT_EQ(back->outcome.rows, original->outcome.rows);
  EXPECT_EQ(back->store->parcel_count, original->store->parcel_count);
  EXPECT_EQ(back->store->total_area, original->store->total_area);
}

TEST(SimaWriter, ExportedFileLoadsBackWithTheSameParcelsAndAreas) {
  const std::string district = std::string(KELVARA_TEST_DATA) + "/district-600.SIM";
  expect_round_trip(district, false, "0");
  expect_round_trip(district, true, "50");
  expect_round_trip(testing::field_district_path(), true, "0");
  expect_round_trip(testing::field_district_path(), false, "20");
}

TEST(SimaWriter, ExportedRealFileLoadsBack) {
  if (!testing::realdata_present()) GTEST_SKIP() << testing::realdata_absent_reason();
  expect_round_trip(testing::realdata_path(), true, "0");
}

TEST(SimaOptions, BoxTextsBecomeStartNumbers) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {" 1", 1},
      {"489999", 489999},
      {"2.5", 2},
      {"3.5", 4},
      {"abc", 0},
      {"", 0},
      {"12abc", 12},
      {"-7", -7},
      {"1e20", std::numeric_limits<std::int32_t>::max()},
      {"-1e20", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(start_number_of(text), number) << text;
}

}  // namespace
}  // namespace kelvara
