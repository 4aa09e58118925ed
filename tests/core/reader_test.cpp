#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/messages.h"
#include "core/ordering.h"
#include "core/sima_reader.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::load_lines;

// Four corners of a 10 m square and a parcel around them.
const std::vector<std::string> kSquare = {
    "G00,01,test,",
    "A00,",
    "A01,1,K1,0.000,0.000,",
    "A01,2,K2,10.000,0.000,",
    "A01,3,K3,10.000,10.000,",
    "A01,4,K4,0.000,10.000,",
    "A99,",
    "D00,1,1,1,",
    "B01,1,K1,",
    "B01,2,K2,",
    "B01,3,K3,",
    "B01,4,K4,",
    "D99,",
};

TEST(ParseRecordFields, FieldsEndAtACommaOrTheLineEnd) {
  struct Case {
    const char* line;
    double number;
    const char* text;
  };
  const Case cases[] = {
      {"B01,123", 123, ""},
      {"B01,123,K1,", 123, "K1"},
      {"D00,5,12-1,1,", 5, "12-1"},
      {"D00,7,道12", 7, "道12"},
      {"D00,,,", 0, ""},
      {"B01", 0, ""},
      {"B01あ45,x,", 45, "x"},
      {"D00, 12 ,名前 ,", 12, "名前 "},
  };
  for (const Case& c : cases) {
    const RecordFields f = parse_record_fields(c.line);
    EXPECT_DOUBLE_EQ(f.number, c.number) << c.line;
    EXPECT_EQ(f.text, c.text) << c.line;
  }
}

TEST(Reader, LoadsPointsParcelsAndVertices) {
  auto l = load_lines(kSquare);
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  const SurveyStore& s = *l->store;
  EXPECT_TRUE(l->messages.shown.empty());
  EXPECT_EQ(s.max_point_no, 4);
  EXPECT_EQ(s.parcel_count, 1);
  EXPECT_EQ(s.parcel_first[1], 1);
  EXPECT_EQ(s.parcel_last[1], 4);
  EXPECT_EQ(s.pt_name[3], "K3");
  EXPECT_DOUBLE_EQ(s.pt_x[3], 10.0);
  EXPECT_EQ(s.pt_state[3], kBoundary);
  EXPECT_EQ(s.pt_state[5], kNoCoordinate);
  EXPECT_EQ(s.pt_name[5], kUndefinedPointName);
  EXPECT_EQ(s.parcel_label[1], "1         ");
  EXPECT_EQ(s.loaded_file.empty(), false);
  EXPECT_EQ(l->outcome.rows.size(), 2u);
}

TEST(Reader, PointRecordsAreFoundFieldByField) {
  auto l = load_lines({
      "A01,1,P1,1.23449996,2.0005,99.5,",  // Z coordinate passed over
      "A01,  2,  P2 ,  3.0,  4.0,",        // blanks before fields skipped
      "A01,3,\"Q 3\",5,6,",                // a quoted name
      "B01,9,A01,7,NAME7,8.5,9.5,",        // an A01 field inside another record
      "a01,4,low,1,1,",                    // lower case is not a record code
      "A01,1,P1b,1.5,2.5,",                // a second record replaces the first
  });
  const SurveyStore& s = *l->store;
  EXPECT_DOUBLE_EQ(s.pt_x[1], 1.5);
  EXPECT_EQ(s.pt_name[1], "P1b");
  EXPECT_EQ(s.pt_name[2], "P2");
  EXPECT_DOUBLE_EQ(s.pt_y[2], 4.0);
  EXPECT_EQ(s.pt_name[3], "Q 3");
  EXPECT_EQ(s.pt_name[7], "NAME7");
  EXPECT_DOUBLE_EQ(s.pt_x[7], 8.5);
  EXPECT_EQ(s.pt_state[4], kNoCoordinate);
  EXPECT_EQ(s.max_point_no, 7);

  auto r = load_lines({"A01,1,P1,1.23449999997,-2.0005,"});  // rounded to the millimetre
  EXPECT_DOUBLE_EQ(r->store->pt_x[1], 1.235);
  EXPECT_DOUBLE_EQ(r->store->pt_y[1], -2.001);
}

TEST(Reader, ParcelRecordsAreFoundLineByLine) {
  auto l = load_lines({
      "A01,1,K1,0,0,", "A01,2,K2,1,0,", "A01,3,K3,1,1,",
      "B01,1,K1,",                      // before any parcel: in the list, in no parcel
      "D00,5,１２－３４５６７８９,1,",  // full-width, longer than 10 characters
      "B01,1,K1,", "B01,2,K2,",
      " D00,6,blank,1,",  // a blank before the code: passed over
      "d00,7,lower,1,",   // lower case: passed over
      "F00,8,8-1,1,",     // F00 is a parcel too
      "B01,3,K3,", "B01,2,K2,", "B01,1,K1,",
      "D00,9,last,1,",  // the last parcel has no boundary records
  });
  const SurveyStore& s = *l->store;
  ASSERT_EQ(s.parcel_count, 3);
  EXPECT_EQ(s.parcel_label[1], "12-3456789");
  EXPECT_EQ(s.parcel_regno[1], 5);
  EXPECT_EQ(s.parcel_first[1], 2);
  EXPECT_EQ(s.parcel_last[1], 3);
  EXPECT_EQ(s.parcel_label[2], "8-1       ");
  EXPECT_EQ(s.parcel_first[2], 4);
  EXPECT_EQ(s.parcel_last[2], 6);
  EXPECT_EQ(s.parcel_first[3], 7);
  EXPECT_EQ(s.parcel_last[3], 6);
  EXPECT_EQ(s.vertex_pt[1], 1);
}

TEST(Reader, UndefinedBoundaryPointIsReportedAndPassedOver) {
  auto l = load_lines({"A01,1,K1,0,0,", "A01,2,K2,1,0,", "A01,3,K3,1,1,", "D00,1,12-3,1,",
                       "B01,1,K1,", "B01,7,K7,", "B01,2,K2,", "B01,3,K3,", "B01,500000,X,"});
  ASSERT_EQ(l->messages.shown.size(), 2u);
  EXPECT_EQ(l->messages.shown[0],
            "12-3      番地データに、座標ナンバー  7 を含んでいますが、座標データが有りませんので、"
            "このポイントを無視しました");
  EXPECT_NE(l->messages.shown[1].find(" 500000 "), std::string::npos);
  const SurveyStore& s = *l->store;
  EXPECT_EQ(s.vertex_count(1), 3);
  EXPECT_EQ(s.vertex_pt[2], 2);
  // The checks name the passed-over points; the next load forgets them.
  ASSERT_EQ(s.skipped_vertices.size(), 2u);
  EXPECT_EQ(s.skipped_vertices[0].parcel, 1);
  EXPECT_EQ(s.skipped_vertices[0].number, 7);
  EXPECT_EQ(s.skipped_vertices[0].vertex, 2);
  EXPECT_EQ(s.skipped_vertices[1].number, 500000);
  l->store->reset();
  EXPECT_TRUE(l->store->skipped_vertices.empty());
}

TEST(Reader, PointNumbersOutsideTheTableArePassedOverWithAMessage) {
  auto l =
      load_lines({"A01,0,Z,1,1,", "A01,500000,Big,2,2,", "A01,abc,T,3,3,", "A01,499999,Top,4,4,"});
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  ASSERT_EQ(l->messages.shown.size(), 1u);
  const std::string& m = l->messages.shown[0];
  EXPECT_NE(m.find("1 行目（座標ナンバー「0」）"), std::string::npos) << m;
  EXPECT_NE(m.find("2 行目（座標ナンバー「500000」）"), std::string::npos) << m;
  EXPECT_NE(m.find("3 行目（座標ナンバー「abc」）"), std::string::npos) << m;
  EXPECT_EQ(l->store->max_point_no, 499999);
}

TEST(Reader, NoPointsNoFileAndUnreadableFile) {
  auto none = load_lines({"D00,1,1,1,", "B01,1,K1,"});
  EXPECT_EQ(none->outcome.status, LoadStatus::kNoPoints);
  EXPECT_EQ(none->messages.shown, std::vector<std::string>{msg::kLoadSima});
  EXPECT_EQ(none->store->parcel_count, 1);  // nothing of the file stays: reset state
  EXPECT_TRUE(none->outcome.rows.empty());

  auto cancelled = testing::load_path("");
  EXPECT_EQ(cancelled->outcome.status, LoadStatus::kNoFileChosen);
  EXPECT_EQ(cancelled->messages.shown, std::vector<std::string>{msg::kLoadSima});

  auto missing = testing::load_path("/nonexistent/folder/x.SIM");
  EXPECT_EQ(missing->outcome.status, LoadStatus::kOpenFailed);
  ASSERT_EQ(missing->messages.shown.size(), 1u);
  EXPECT_NE(missing->messages.shown[0].find("/nonexistent/folder/x.SIM"), std::string::npos);
}

TEST(Reader, SecondLoadReplacesTheFirst) {
  auto l = load_lines(kSquare);
  testing::TempDir dir;
  const auto path = testing::write_sima(dir, "b.SIM", {"A01,2,N2,5,5,", "D00,3,x,1,"});
  ScriptedMessages messages;
  const auto outcome = load_sima_file(*l->store, path, true, messages);
  const SurveyStore& s = *l->store;
  EXPECT_EQ(outcome.status, LoadStatus::kLoaded);
  EXPECT_EQ(s.max_point_no, 2);
  EXPECT_EQ(s.pt_name[1], kUndefinedPointName);
  EXPECT_EQ(s.pt_name[3], kUndefinedPointName);
  EXPECT_EQ(s.pt_state[3], kNoCoordinate);
  EXPECT_EQ(s.vertex_pt[1], 0);
  EXPECT_EQ(s.xsort_pt[3], 0);
  EXPECT_EQ(s.parcel_count, 1);
  EXPECT_EQ(s.vertex_count(1), 0);
}

TEST(Reader, XIndexHoldsEveryPointOnceLargestXFirst) {
  auto l = load_lines({"A01,1,a,10,0,", "A01,2,b,30,0,", "A01,4,d,-5,0,", "A01,5,e,30,0,"});
  // The load leaves the index in point order; it is ordered when first read.
  EXPECT_FALSE(l->store->x_index_ordered);
  EXPECT_EQ(l->store->xsort_pt[2], 2);
  order_x_index(*l->store);
  const SurveyStore& s = *l->store;
  std::vector<int> pts;
  for (int i = 1; i <= s.max_point_no; ++i) pts.push_back(s.xsort_pt[static_cast<std::size_t>(i)]);
  // Point 3 is undefined: a slot with X 0 and point 0. Exchanges across a gap do not keep
  // points of equal X in number order (5 before 2 here).
  EXPECT_EQ(pts, (std::vector<int>{5, 2, 1, 0, 4}));
}

TEST(Reader, InvalidShiftJisBytesAreReplacedAndReported) {
  testing::TempDir dir;
  const auto path = testing::write_bytes(
      dir, "bad.SIM", "A01,1,K\x81\x20,1,2,\r\nA01,2,\xFF\xFE,3,4,\r\nD00,1,1,1,\r\nB01,1,\r\n");
  auto l = testing::load_path(path);
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  ASSERT_EQ(l->messages.shown.size(), 1u);
  EXPECT_NE(l->messages.shown[0].find("3 個"), std::string::npos) << l->messages.shown[0];
  EXPECT_NE(l->messages.shown[0].find("最初は 1 行目"), std::string::npos);
  EXPECT_DOUBLE_EQ(l->store->pt_x[2], 3.0);
  EXPECT_EQ(l->store->pt_name[2], "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Reader, RecordCutShortByTheEndOfTheFile) {
  testing::TempDir dir;
  auto l = testing::load_path(testing::write_bytes(dir, "cut.SIM", "A01,1,K1,1,2,\r\nA01,2,K2,3"));
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  ASSERT_EQ(l->messages.shown.size(), 1u);
  EXPECT_NE(l->messages.shown[0].find("2 行目"), std::string::npos);
  EXPECT_EQ(l->store->max_point_no, 1);
}

TEST(Reader, MoreParcelsThanTheTableHoldsStopsTheLoad) {
  std::vector<std::string> lines = {"A01,1,K1,0,0,"};
  for (int i = 0; i <= SurveyStore::kMaxParcels; ++i) lines.push_back("D00,1,1,1,");
  auto over = load_lines(lines);
  EXPECT_EQ(over->outcome.status, LoadStatus::kLimitExceeded);
  ASSERT_EQ(over->messages.shown.size(), 1u);
  EXPECT_NE(over->messages.shown[0].find("50,000"), std::string::npos);
  EXPECT_EQ(over->store->max_point_no, 0);

  lines.pop_back();
  auto full = load_lines(lines);
  EXPECT_EQ(full->outcome.status, LoadStatus::kLoaded);
  EXPECT_EQ(full->store->parcel_count, SurveyStore::kMaxParcels);
  EXPECT_EQ(full->outcome.rows.size(), 50'001u);
}

TEST(Reader, AnUnclosedQuotationMarkLosesNoOtherRecord) {
  auto l = load_lines({"A01,1,\"K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "D00,1,1,1,",
                       "B01,1,", "B01,2,", "B01,3,"});
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  const SurveyStore& s = *l->store;
  EXPECT_EQ(s.pt_name[1], "\"K1");
  EXPECT_EQ(s.pt_state[2], kBoundary);
  EXPECT_DOUBLE_EQ(s.pt_x[2], 10);
  EXPECT_EQ(s.vertex_count(1), 3);
  EXPECT_TRUE(l->messages.shown.empty()) << l->messages.shown.front();
}

// A coordinate beyond what the tables hold (the X index keeps 32-bit floats, about 3.4e38) or
// one that becomes infinite when rounded is reported with its line and not loaded, so it
// reaches no output and no search; its boundary records then name an undefined point. A
// coordinate too small for a double is 0.
TEST(Reader, CoordinatesBeyondTheTablesAreReportedAndNotLoaded) {
  const std::string tiny = "0." + std::string(330, '0') + "1";
  auto l = load_lines({"A01,1,K1," + tiny + ",5,", "A01,2,K2,10,0,",
                       "A01,3,K3,1" + std::string(310, '0') + ",0,", "A01,4,K4,0,1.8e306,",
                       "A01,5,K5,4e38,0,", "A01,6,K6,10,10,", "A01,7,K7,-3.4e38,3.4e38,",
                       "D00,1,1,1,", "B01,1,", "B01,2,", "B01,3,", "B01,6,"});
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  const SurveyStore& s = *l->store;
  EXPECT_EQ(s.pt_x[1], 0.0);
  EXPECT_EQ(s.pt_state[1], kBoundary);
  for (const int p : {3, 4, 5}) {
    EXPECT_EQ(s.pt_state[SurveyStore::idx(p)], kNoCoordinate) << p;
    EXPECT_EQ(s.pt_name[SurveyStore::idx(p)], kUndefinedPointName) << p;
  }
  EXPECT_EQ(s.pt_state[7], kLoaded);
  EXPECT_EQ(s.vertex_count(1), 3);
  EXPECT_TRUE(std::isfinite(s.parcel_area[1]));
  ASSERT_EQ(l->messages.shown.size(), 2u);
  EXPECT_EQ(
      l->messages.shown[0],
      "座標値が扱える範囲（±3.4×10^38）を超える座標データ（A01）を読み飛ばしました："
      "3 行目（座標ナンバー「3」）、4 行目（座標ナンバー「4」）、5 行目（座標ナンバー「5」）");
  EXPECT_NE(l->messages.shown[1].find("座標ナンバー  3 を含んでいますが"), std::string::npos);
}

// A coordinate written as no number is read as the number its text begins with (0 for none),
// as the list always has, and the load names the point for the commands that compute with it.
TEST(Reader, CoordinatesWrittenAsNoNumberAreNamed) {
  struct Case {
    const char* x;
    double read;
    bool number;
  };
  const Case cases[] = {
      {"12.5", 12.5, true}, {" -12.5 ", -12.5, true}, {"+3.", 3, true},   {".5", 0.5, true},
      {"1e2", 100, true},   {"1 2.5", 12.5, true},    {"nan", 0, false},  {"inf", 0, false},
      {"-inf", 0, false},   {"0x10", 0, false},       {"12m", 12, false}, {"", 0, false},
      {"1e", 1, false},     {"-", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const auto data = load_lines({"A01,1,K1,0,0,", "A01,2,K2," + std::string(c.x) + ",7,",
                                  "A01,3,K3,5,nan,", "A01,3,K3,5,5,"});
    ASSERT_EQ(data->outcome.status, LoadStatus::kLoaded);
    EXPECT_EQ(data->store->pt_x[2], c.read);
    // K3's second record takes the place of its first.
    const auto& named = data->outcome.without_number;
    ASSERT_EQ(named.size(), c.number ? 0u : 1u);
    if (!c.number) {
      EXPECT_EQ(named[0].point, 2);
      EXPECT_EQ(named[0].line, 2u);
      EXPECT_EQ(named[0].text, trim_blanks(c.x));
    }
  }
}

// Where each record stands, for the writer that keeps every other line of the file.
TEST(Reader, SourceRecordsGiveEachRecordsLines) {
  const std::string bytes =
      "G00,01,x,\r\nA01,1,K1,0,0,,\r\nA01,2,K2,10,0,,A01,3,K3,10,10,\nA01,4,K4,0,10\r"
      "D00,1,1-1,1,\r\nB01,1,K1,\r\nC03,1,2,10.000,\r\nB01,2,K2,\r\nB01,9,K9,\r\nB01,3,K3,\r\n"
      "D99,\r\nD00,2,1-2,1,\r\nB01,1,\r\nB01,3,\r\nB01,4,\r\nZ00,\r\n";
  SurveyStore store;
  SourceRecords records;
  ScriptedMessages messages;
  ASSERT_EQ(load_sima_source(store, bytes, "s.SIM", false, messages, records).status,
            LoadStatus::kLoaded);
  ASSERT_EQ(records.points.size(), 5u);
  const std::pair<std::size_t, bool> points[] = {{2, true}, {3, false}, {3, false}, {4, true}};
  for (std::size_t p = 1; p <= 4; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(records.points[p].line, points[p - 1].first);
    EXPECT_EQ(records.points[p].whole_line, points[p - 1].second);
  }
  ASSERT_EQ(records.parcels.size(), 3u);
  EXPECT_EQ(records.parcels[1].head, 5u);
  EXPECT_EQ(records.parcels[1].boundary, (std::vector<std::size_t>{6, 8, 10}));
  EXPECT_EQ(records.parcels[1].end, 11u);  // its D99
  EXPECT_EQ(records.parcels[2].head, 12u);
  EXPECT_EQ(records.parcels[2].boundary, (std::vector<std::size_t>{13, 14, 15}));
  EXPECT_EQ(records.parcels[2].end, 15u);
}

}  // namespace
}  // namespace kelvara
