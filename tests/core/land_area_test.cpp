#include "core/land_area.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/numeric.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

// The registered area is cut, never rounded: to hundredths for 宅地, 鉱泉地 and any land of
// 10 m² or less, to whole square metres for other land over 10 m². The edges are exact.
TEST(LandArea, RegisteredAreaIsCutByCategoryAndSize) {
  struct Case {
    double area;
    const char* category;
    const char* expected;
  };
  const Case cases[] = {
      {150.005, "宅地", "150.00"},
      {150.009999, "宅地", "150.00"},
      {150.01, "宅地", "150.01"},
      {150.999999, "宅地", "150.99"},
      {150.567, "鉱泉地", "150.56"},
      {150.999, "畑", "150"},
      {1234.999999, "山林", "1234"},
      {10.0, "畑", "10.00"},
      {9.999999, "畑", "9.99"},
      {10.000001, "畑", "10"},
      {10.5, "田", "10"},
      {10.5, "宅地", "10.50"},
      {0.004, "畑", "0.00"},
      {0.015, "公衆用道路", "0.01"},
      {99.99, "まだ", "99.99"},
      {0.0, "宅地", "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registered_area_text(c.area, c.category), c.expected) << c.area << " " << c.category;
  }
}

TEST(LandArea, HalfOfAnOddDoubleAreaCountsAsOverTenSquareMetres) {
  // Twice the area 20.000001 m²: the land is 10.0000005 m², over 10 m², so 畑 is cut to whole
  // square metres although the area's six decimals show 10.000000.
  EXPECT_EQ(half_area_text(20'000'001), "10.000000");
  EXPECT_EQ(registered_area_text(std::int64_t{20'000'001}, "畑"), "10");
  EXPECT_EQ(registered_area_text(std::int64_t{20'000'000}, "畑"), "10.00");
  EXPECT_EQ(registered_area_text(std::int64_t{-300'010'000}, "宅地"), "150.00");
}

TEST(LandArea, CoordinateMethodRowsAndDoubleArea) {
  // A 20 m square walked clockwise on the map (north, east, south, west corners).
  const auto table = coordinate_method({{100, 100}, {100, 120}, {80, 120}, {80, 100}});
  ASSERT_TRUE(table);
  ASSERT_EQ(table->rows.size(), 4u);
  EXPECT_EQ(table->rows[0].x_span, 100'000 - 80'000);  // X of the next less X of the last
  EXPECT_EQ(table->rows[0].product, 100'000LL * 20'000);
  EXPECT_EQ(square_millimetre_text(table->double_area), "-800.000000");
  EXPECT_EQ(half_area_text(table->double_area), "400.000000");
  EXPECT_EQ(millimetre_text(-36119950), "-36119.950");
  EXPECT_EQ(millimetre_text(5), "0.005");
  EXPECT_FALSE(coordinate_method({{NAN, 0}, {1, 1}, {2, 0}}));
  EXPECT_FALSE(coordinate_method({{1e8, 0}, {1, 1}, {2, 0}}));
}

// The table's double area is the parcel list's area doubled, on every parcel of the fixtures.
TEST(LandArea, CoordinateMethodAgreesWithTheParcelList) {
  for (const char* name : {"field-district.SIM", "registry-survey.SIM", "district-600.SIM"}) {
    auto loaded = testing::load_path(std::string(KELVARA_TEST_DATA) + "/" + name);
    const SurveyStore& store = *loaded->store;
    for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
      std::vector<CornerXY> corners;
      for (std::int32_t v = store.parcel_first[SurveyStore::idx(k)];
           v <= store.parcel_last[SurveyStore::idx(k)]; ++v) {
        const auto p = SurveyStore::idx(store.vertex_pt[SurveyStore::idx(v)]);
        corners.push_back({store.pt_x[p], store.pt_y[p]});
      }
      const auto table = coordinate_method(corners);
      ASSERT_TRUE(table);
      EXPECT_EQ(
          square_millimetre_text(table->double_area < 0 ? -table->double_area : table->double_area),
          fmt_fixed(2 * store.parcel_area[SurveyStore::idx(k)], 0, 6))
          << name << " parcel " << k;
    }
  }
}

}  // namespace
}  // namespace kelvara
