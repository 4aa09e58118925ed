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

// Side lengths a hair either side of a half millimetre: the corners are to the millimetre, so
// the length's rounding is decided exactly, however close the root comes to the half.
TEST(LandArea, SideLengthsRoundToTheNearestMillimetreExactly) {
  struct Case {
    std::int64_t dx, dy;  // mm
    const char* expected;
  };
  const Case cases[] = {
      {4390, 7271, "8.493"},       // √72.139541 = 8.4934999264
      {3243, 7850, "8.494"},       // √72.139549 = 8.4935003974
      {378, 1192, "1.250"},        // 1.2504991
      {106, 1246, "1.251"},        // 1.2505007
      {4901, 11331, "12.345"},     // 12.3454997
      {4336, 11559, "12.346"},     // 12.3455003
      {47843, 87812, "99.999"},    // 99.9994999637
      {16848, 98570, "100.000"},   // 99.9995000188
      {55317, 110370, "123.456"},  // 123.4564999868
      {16960, 122286, "123.457"},  // 123.4565000152
      {0, 0, "0.000"},
      {-3, 4, "0.005"},
      {-1, 0, "0.001"},
      // Across the widest plane system: the squares pass 64 bits. √(dx² + dy²) is dx plus
      // dy²/2dx, just under a half for 137,840 and just over for 137,841.
      {19'000'000'000, 137'840, "19000000.000"},
      {19'000'000'000, 137'841, "19000000.001"},
      {-19'000'000'000, -19'000'000'000, "26870057.685"},
  };
  for (const Case& c : cases) {
    // From the edge of the plane system towards its other side.
    const geometry::Point a{c.dx < 0 ? 9'500'000.0 : -9'500'000.0,
                            c.dy < 0 ? 9'500'000.0 : -9'500'000.0};
    const geometry::Point b{a.north + static_cast<double>(c.dx) / 1000,
                            a.east + static_cast<double>(c.dy) / 1000};
    EXPECT_EQ(side_length_text(a, b), c.expected) << c.dx << " " << c.dy;
    EXPECT_EQ(side_length_text(b, a), c.expected) << c.dx << " " << c.dy;
  }
  // Coordinates are taken to the millimetre as printed: 0.0004 m apart is no length.
  EXPECT_EQ(side_length_text({10.0004, 0}, {10, 0}), "0.000");
  EXPECT_EQ(side_length_text({NAN, 0}, {10, 0}), "");
  EXPECT_EQ(side_length_text({1e8, 0}, {10, 0}), "");
}

// A length between computed places is the binary value rounded, with no nudge upwards.
TEST(LandArea, LengthsOfComputedPlacesRoundTheBinaryValue) {
  const std::pair<double, const char*> cases[] = {
      {std::sqrt(72.139541), "8.493"},
      {0.0625, "0.063"},
      {1.0005, "1.000"},
      {9.9995, "9.999"},
      {0.9999999, "1.000"},
      {-0.0004, "0.000"},
      {-2.0625, "-2.063"},
      {123456.0004999, "123456.000"},
      {1e-30, "0.000"},
      {NAN, ""},
  };
  for (const auto& [metres, expected] : cases) EXPECT_EQ(length_text(metres), expected) << metres;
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
