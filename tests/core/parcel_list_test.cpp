#include "core/parcel_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::load_lines;

std::vector<std::string> points() {
  return {"A01,1,K1,0,0,", "A01,2,K2,10,0,", "A01,3,K3,10,10,", "A01,4,K4,0,10,"};
}

std::unique_ptr<testing::Loaded> parcel(const std::vector<int>& boundary,
                                        const std::string& d00 = "D00,1,1,1,",
                                        bool name_order = true) {
  auto lines = points();
  lines.push_back(d00);
  for (int p : boundary) lines.push_back("B01," + std::to_string(p) + ",K,");
  return load_lines(lines, name_order);
}

TEST(ParcelList, SquareByTheCoordinateMethod) {
  auto l = parcel({1, 2, 3, 4});
  EXPECT_DOUBLE_EQ(parcel_signed_area(*l->store, 1), -100.0);
  EXPECT_DOUBLE_EQ(l->store->parcel_area[1], 100.0);
  ASSERT_EQ(l->outcome.rows.size(), 2u);
  EXPECT_EQ(l->outcome.rows[0], "     1 １　　　　　　　　　    100.0000000");
  EXPECT_EQ(l->outcome.rows[1], "  合 計" + std::string(15 + 9, ' ') + "100.0000000");
  EXPECT_DOUBLE_EQ(l->store->total_area, 100.0);
}

TEST(ParcelList, AreaDoesNotDependOnDirectionOrAClosingRepeat) {
  EXPECT_DOUBLE_EQ(parcel({4, 3, 2, 1})->store->parcel_area[1], 100.0);
  EXPECT_DOUBLE_EQ(parcel({1, 2, 3, 4, 1})->store->parcel_area[1], 100.0);
  EXPECT_DOUBLE_EQ(parcel({1, 2})->store->parcel_area[1], 0.0);
  EXPECT_DOUBLE_EQ(parcel({1, 2})->store->total_area, 0.0);
}

TEST(ParcelList, StagedRoundingOfRealCoordinates) {
  // Differences and sums to the millimetre, products to six decimals, the area to seven.
  auto l = load_lines({"A01,1,a,-39525.623,60295.494,", "A01,2,b,-39516.662,60292.386,",
                       "A01,3,c,-39507.006,60288.343,", "A01,4,d,-39520.001,60280.117,",
                       "D00,1,1,1,", "B01,1,a,", "B01,2,b,", "B01,3,c,", "B01,4,d,"});
  // Worked independently with the same stages.
  EXPECT_EQ(l->outcome.rows[0].substr(l->outcome.rows[0].size() - 15), "    126.1445810");
}

TEST(ParcelList, OnlyTheTotalRowWithoutParcels) {
  auto l = load_lines(points());
  EXPECT_EQ(l->outcome.rows,
            std::vector<std::string>{"  合 計" + std::string(15 + 11, ' ') + "0.0000000"});
}

TEST(ParcelList, RegistrationNumberOrderShowsRegistrationNumbers) {
  auto l = parcel({1, 2, 3, 4}, "D00,1234567,12-1,1,", false);
  EXPECT_EQ(l->outcome.rows[0], "1234567 １２－１　　　　　　    100.0000000");
  auto n = parcel({1, 2, 3, 4}, "D00,42,12-1,1,", true);
  EXPECT_EQ(n->outcome.rows[0].substr(0, 6), "     1");
}

TEST(Selection, TotalRowNeverCountsAndNamesMatchTrimmed) {
  auto l = load_lines({"A01,1,K1,0,0,", "D00,1,12-3,1,", "D00,2,5,1,", "D00,3,12-3,1,",
                       "D00,4,１２－３,1,", "D00,5,,1,"});
  // Display order: the empty name (key 0), 5, then the three 12-3.
  ListSelection& list = l->list;
  list.selected.back() = true;
  EXPECT_FALSE(list.any_parcel_selected());
  list.selected[1] = true;
  EXPECT_EQ(select_by_name(*l->store, list, " 12-3 "), 3);  // the full-width name was narrowed
  EXPECT_EQ(list.selected_parcel_rows(), (std::vector<std::int32_t>{1, 2, 3, 4}));
  // The name as the list shows it (full-width) is narrowed as the load narrows the labels;
  // a longer name is cut to the stored ten characters, which then differ.
  EXPECT_EQ(select_by_name(*l->store, list, "１２－３"), 3);
  EXPECT_EQ(select_by_name(*l->store, list, "　１２－３　"), 3);
  EXPECT_EQ(select_by_name(*l->store, list, "12-3456789012"), 0);
  EXPECT_EQ(select_by_name(*l->store, list, ""), 1);  // the parcel with an empty name
  list.selected.back() = false;
  list.select_all_parcels();
  EXPECT_FALSE(list.selected.back());  // the total row is left alone
  list.selected.back() = true;
  list.clear_parcels();
  EXPECT_TRUE(list.selected.back());
  EXPECT_FALSE(list.any_parcel_selected());
}

// Each area agrees with an independent shoelace sum in long double to well within a square
// centimetre, and the total is their sum.
void expect_sound_areas(const SurveyStore& s) {
  double total = 0;
  for (int k = 1; k <= s.parcel_count; ++k) {
    long double twice = 0;
    const int first = s.parcel_first[static_cast<std::size_t>(k)];
    const int m = s.vertex_count(k);
    for (int j = 0; j < m; ++j) {
      const auto a = static_cast<std::size_t>(s.vertex_pt[static_cast<std::size_t>(first + j)]);
      const auto b =
          static_cast<std::size_t>(s.vertex_pt[static_cast<std::size_t>(first + (j + 1) % m)]);
      twice += static_cast<long double>(s.pt_x[b] - s.pt_x[a]) * (s.pt_y[a] + s.pt_y[b]);
    }
    const double area = s.parcel_area[static_cast<std::size_t>(k)];
    EXPECT_NEAR(area, std::fabs(static_cast<double>(twice / 2)), 0.01) << k;
    EXPECT_GT(area, 1000.0);
    total += area;
  }
  EXPECT_DOUBLE_EQ(s.total_area, total);
}

// A file as field software writes it: padded fields, C03 after every B01, empty heights,
// half-width katakana names, shared points walked back in falling order, and a keyhole parcel
// whose boundary goes out to a hole and back along the same edges (the hole is not land).
TEST(ParcelList, FieldSurveyFileLoadsWithExactAreas) {
  auto l = testing::load_path(testing::field_district_path());
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  const SurveyStore& s = *l->store;
  EXPECT_TRUE(l->messages.shown.empty());
  EXPECT_EQ(s.max_point_no, 18);
  EXPECT_EQ(s.pt_name[3], "ｷﾀ-201");  // the padding is not part of the name
  EXPECT_EQ(s.pt_name[9], "ｶﾞｹ-9");
  EXPECT_EQ(s.pt_name[6], "k7");
  EXPECT_EQ(s.pt_name[18], "BR-1'");
  EXPECT_DOUBLE_EQ(s.pt_x[2], -38174.785);
  EXPECT_DOUBLE_EQ(s.pt_y[2], 61039.52);
  for (int p = 1; p <= 18; ++p) EXPECT_EQ(s.pt_state[static_cast<std::size_t>(p)], kBoundary) << p;
  ASSERT_EQ(s.parcel_count, 4);
  EXPECT_EQ(s.parcel_label[1], "東原第1      ");
  EXPECT_EQ(s.parcel_label[4], "北浦南部圃場整備地区");
  EXPECT_EQ(s.vertex_count(4), 12);
  EXPECT_EQ(l->outcome.rows, (std::vector<std::string>{
                                 "     1 東原第１　　　　　　   1221.0296125",
                                 "     2 東原第２　　　　　　   1638.4626875",
                                 "     3 北浦圃場整備　　　　   1439.7395000",
                                 "     4 北浦南部圃場整備地区   3631.7330750",
                                 "  合 計                       7930.9648750",
                             }));
  expect_sound_areas(s);
}

TEST(ParcelList, RealSurveyFileLoadsWithSoundAreas) {
  if (!testing::realdata_present()) GTEST_SKIP() << testing::realdata_absent_reason();
  auto l = testing::load_path(testing::realdata_path());
  ASSERT_EQ(l->outcome.status, LoadStatus::kLoaded);
  const SurveyStore& s = *l->store;
  EXPECT_TRUE(l->messages.shown.empty());
  EXPECT_EQ(s.max_point_no, 2397);
  ASSERT_EQ(s.parcel_count, 4);
  EXPECT_EQ(s.parcel_label[1], "野田第4      ");
  EXPECT_EQ(s.parcel_label[4], "加津佐津波見圃場整備");
  EXPECT_EQ(s.vertex_count(4), 730);
  expect_sound_areas(s);
  EXPECT_EQ(l->outcome.rows.size(), 5u);
  EXPECT_EQ(l->outcome.rows[0].substr(0, 7), "     1 ");
}

// GIS and CAD tables join a survey's lots with the registry map's parcels on this form, which
// is the map's own: whatever way the lot was typed, the same lot gives the same text.
TEST(ExchangeLabel, OneFormForEveryWayALotIsWritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"12-3", "12-3"},
      {"１２－３", "12-3"},   // full-width digits and hyphen
      {"12ー3", "12-3"},      // the long vowel mark typed for a dash
      {"12−3", "12-3"},       // minus sign
      {"12‐3", "12-3"},       // hyphen
      {"12―3", "12-3"},       // horizontal bar
      {"12ｰ3", "12-3"},       // half-width long vowel mark
      {"26番102", "26-102"},  // the registry's branch number
      {"２６番地１０２", "26-102"},
      {"26番", "26"},
      {"番外1", "番外1"},       // 番 after no digit is a word
      {"野田第４", "野田第4"},  // 第 kept, its number half-width
      {"東原第1", "東原第1"},
      {"地区外－1", "地区外-1"},
      {"ｾｲ-4", "セイ-4"},       // half-width kana full-width
      {"ｶﾞｯｺｳ1", "ガッコウ1"},  // voiced mark joined
      {"ｾﾝﾀｰ", "センター"},     // the long vowel mark of a word stays
      {"センター-2", "センター-2"},
      {"Ａ１　", "A1"},  // full-width letter, trailing ideographic blank
      {"  7  ", "7"},
      {"", ""},
  };
  for (const auto& [written, expected] : cases) {
    EXPECT_EQ(exchange_label_text(written), expected) << written;
  }
}

// One rule of lot identity, for the survey's labels, the map's 地番 and the names typed.
TEST(ParcelList, ALotIsTheSameLotHoweverItsNameIsWritten) {
  const std::pair<const char*, const char*> same[] = {
      {"26-103", "26番103"},   {"26-103", "２６番地１０３"}, {"26-103", "\t26－103 "},
      {"26", "26番"},          {"地区外-1", "地区外－1"},    {"ｾｲ-4", "セイ－4"},
      {"東原第1", "東原第１"},
  };
  for (const auto& [a, b] : same) EXPECT_TRUE(same_lot(a, b)) << a << " " << b;
  const std::pair<const char*, const char*> different[] = {
      {"26-103", "26-1030"},
      {"26-103", "26103"},
      {"26-103", "東町26-103"},
      {"1-2", "12"},
  };
  for (const auto& [a, b] : different) EXPECT_FALSE(same_lot(a, b)) << a << " " << b;
}

}  // namespace
}  // namespace kelvara
