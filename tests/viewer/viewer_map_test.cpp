// The registry map as the viewer's layer, without Qt: what is drawn from the map (parcels with
// their holes, boundary points, sheets), the header's facts, the click on a parcel, the
// comparison with a survey and a map that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_support.h"
#include "viewer/document.h"
#include "viewer/map_layer.h"

namespace kelvara::viewer {
namespace {

const std::string kMap = std::string(KELVARA_TEST_DATA) + "/registry-map.xml";
const std::string kZip = std::string(KELVARA_TEST_DATA) + "/registry-map.zip";
const std::string kSurvey = std::string(KELVARA_TEST_DATA) + "/registry-survey.SIM";

// The fixture's district starts at X -36120, Y -8240: lot 1-1 is the square 0-20 m from there
// with a courtyard 8-12 m, lot 1-2 the square east of it.
geometry::Point at(double north, double east) {
  return geometry::Point{-36120 + north, -8240 + east};
}

std::string fact(const Facts& facts, const std::string& name) {
  for (const auto& [n, v] : facts) {
    if (n == name) return v;
  }
  return "(none)";
}

std::size_t lot(const MapLayer& layer, const std::string& name) {
  for (std::size_t i = 0; i < layer.parcels.size(); ++i) {
    if (layer.parcels[i].lot == name) return i;
  }
  return layer.parcels.size();
}

TEST(ViewerMapLayer, AMapFileAndItsNestedZipGiveTheSameLayer) {
  for (const std::string& path : {kMap, kZip}) {
    SCOPED_TRACE(path);
    const MapLayer layer = open_map_layer(path);
    ASSERT_TRUE(layer.loaded()) << layer.error;
    ASSERT_EQ(layer.parcels.size(), 4u);
    const MapParcelShape& courtyard = layer.parcels[lot(layer, "1-1")];
    EXPECT_EQ(courtyard.rings, 2u);  // the exterior and its hole
    EXPECT_EQ(courtyard.area_text, "384.00");
    EXPECT_TRUE(layer.parcels[lot(layer, "地区外-1")].pseudo);
    EXPECT_EQ(layer.points.size(), 11u);
    ASSERT_EQ(layer.sheets.size(), 2u);
    EXPECT_NE(layer.sheets[0].label.find("1/500"), std::string::npos) << layer.sheets[0].label;
    EXPECT_EQ(fact(layer.facts, "地図名"), "試験（数値）");
    EXPECT_EQ(fact(layer.facts, "市区町村"), "試験市（99999）");
    EXPECT_EQ(fact(layer.facts, "座標系"), "公共座標9系");
    EXPECT_EQ(fact(layer.facts, "測地系判別"), "測量");
    EXPECT_EQ(fact(layer.facts, "筆"), "3（地区外・別図 1 件を除く）");
    EXPECT_EQ(fact(layer.facts, "図郭"), "2");
    EXPECT_EQ(fact(layer.facts, "ファイル"), split_path(path).name);
    // Every parcel, point and sheet lies within the layer's bounds; the label point of the
    // lot with a courtyard lies outside the courtyard.
    for (const MapParcelShape& p : layer.parcels) EXPECT_TRUE(layer.bounds.contains(p.label_at));
    EXPECT_FALSE(Bounds({at(8, 8).north, at(8, 8).east, at(12, 12).north, at(12, 12).east})
                     .contains(courtyard.label_at));
  }
}

TEST(ViewerMapLayer, AClickFindsTheParcelButNotInItsCourtyard) {
  const MapLayer layer = open_map_layer(kMap);
  ASSERT_TRUE(layer.loaded()) << layer.error;
  const struct {
    geometry::Point place;
    const char* lot;
  } cases[] = {{at(3, 3), "1-1"},
               {at(10, 10), nullptr},
               {at(10, 30), "1-2"},
               {at(25, 10), "2"},
               {at(-5, -5), nullptr}};
  for (const auto& c : cases) {
    const auto found = layer.parcel_at(c.place);
    if (c.lot == nullptr) {
      EXPECT_FALSE(found) << c.place.north << "," << c.place.east;
    } else {
      ASSERT_TRUE(found) << c.lot;
      EXPECT_EQ(layer.parcels[*found].lot, c.lot);
    }
  }
  const Facts facts = map_parcel_facts(layer, lot(layer, "2"));
  EXPECT_EQ(fact(facts, "地番"), "2");
  EXPECT_EQ(fact(facts, "大字名"), "試験町");
  EXPECT_EQ(fact(facts, "精度区分"), "甲三");
  EXPECT_EQ(fact(facts, "座標値種別"), "測量成果");
}

TEST(ViewerMapLayer, AConvertedMapNamesItsConversion) {
  std::string text = testing::read_bytes(kMap);
  const std::string surveyed = "<測地系判別>測量</測地系判別>";
  text.replace(text.find(surveyed), surveyed.size(),
               "<測地系判別>変換</測地系判別><変換プログラム>TKY2JGD</変換プログラム>"
               "<変換プログラムバージョン>1.3.79</変換プログラムバージョン>");
  testing::TempDir dir;
  const MapLayer layer = open_map_layer(testing::write_bytes(dir, "変換.xml", text));
  ASSERT_TRUE(layer.loaded()) << layer.error;
  EXPECT_EQ(fact(layer.facts, "測地系判別"), "変換");
  EXPECT_EQ(fact(layer.facts, "変換プログラム"), "TKY2JGD");
  EXPECT_EQ(fact(layer.facts, "変換プログラムバージョン"), "1.3.79");
}

TEST(ViewerMapLayer, AMapThatCannotBeReadGivesTheReadersMessageAndNothingToDraw) {
  testing::TempDir dir;
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {testing::write_bytes(dir, "broken.xml", "<地図><座標系>公共座標9系</座標系><空間属性>"),
       "broken.xml"},
      {testing::write_bytes(dir, "not-xml.xml", "A01,1,a,0,0,\n"), "not-xml.xml"},
      {std::string(KELVARA_TEST_DATA) + "/registry-no-map.zip", "registry-no-map.zip"},
      {dir.file("missing.xml"), "missing.xml"},
  };
  for (const auto& c : cases) {
    const MapLayer layer = open_map_layer(c.path);
    EXPECT_FALSE(layer.loaded()) << c.path;
    EXPECT_NE(layer.error.find(c.says), std::string::npos) << layer.error;
    EXPECT_TRUE(layer.parcels.empty());
    EXPECT_TRUE(layer.parcels_in(Bounds{-1e7, -1e7, 1e7, 1e7}).empty());
  }
}

TEST(ViewerMapLayer, TheSurveyIsComparedAsMapCompareComparesIt) {
  const Document doc = open_file(kSurvey);
  ASSERT_TRUE(doc.loaded()) << doc.error;
  const MapLayer layer = open_map_layer(kMap);
  ASSERT_TRUE(layer.loaded());
  const MapComparison comparison = compare_with_layer(*doc.store, doc.model, layer);
  EXPECT_TRUE(comparison.message.empty()) << comparison.message;
  ASSERT_EQ(comparison.rows.size(), doc.model.parcels.size());
  // 1-2 beyond in its corners and its area, 1-1 in its area (its map parcel has a courtyard).
  EXPECT_NE(comparison.summary.find("超過 2"), std::string::npos) << comparison.summary;
  for (std::size_t i = 0; i < comparison.rows.size(); ++i) {
    const MapComparisonRow& row = comparison.rows[i];
    const ParcelShape& survey = doc.model.parcels[row.survey_parcel];
    SCOPED_TRACE(survey.label);
    EXPECT_EQ(row.survey_parcel, i);
    EXPECT_EQ(row.fields[0], survey.label);
    if (survey.label == "9") {
      EXPECT_FALSE(row.map_parcel);
      EXPECT_EQ(row.fields[7], "地図になし");
      EXPECT_TRUE(row.offsets.empty());
      continue;
    }
    // The row names the map parcel of its lot, an offset a boundary point of the survey.
    ASSERT_TRUE(row.map_parcel);
    EXPECT_EQ(layer.parcels[*row.map_parcel].lot, survey.label);
    EXPECT_EQ(row.offsets.size(), survey.ring.size());
    EXPECT_EQ(row.beyond, survey.label != "2");
    EXPECT_EQ(row.fields[7], survey.label != "2" ? "超過" : "適合");
    double largest = 0;
    for (const auto& [from, to] : row.offsets) largest = std::max(largest, distance(from, to));
    EXPECT_DOUBLE_EQ(row.largest_offset, largest);
  }
  const Facts facts = comparison_facts(comparison.rows.front());
  EXPECT_NE(fact(facts, "公差"), "(none)");
}

TEST(ViewerMapLayer, ASurveyElsewhereGetsTheComparisonsOwnMessage) {
  testing::TempDir dir;
  const Document doc =
      open_file(testing::write_sima(dir, "elsewhere.SIM",
                                    {"A01,1,a,0,0,", "A01,2,b,0,10,", "A01,3,c,10,10,",
                                     "D00,1,1-1,", "B01,1,", "B01,2,", "B01,3,"}));
  ASSERT_TRUE(doc.loaded()) << doc.error;
  const MapComparison comparison = compare_with_layer(*doc.store, doc.model, open_map_layer(kMap));
  EXPECT_TRUE(comparison.rows.empty());
  EXPECT_NE(comparison.message.find("重なりません"), std::string::npos) << comparison.message;
}

TEST(ViewerMapLayer, OffsetsAreExaggeratedToAFifthOfTheParcelByARoundFactor) {
  const struct {
    double offset, extent, factor;
  } cases[] = {
      {0.05, 20, 50},  // 80 wanted: the round factor below it
      {0.30, 20, 10},  // 13.3
      {0.001, 1000, 200000},
      {5, 20, 1},    // already long enough: never shortened
      {0, 20, 1},    // no offset at all
      {0.05, 0, 1},  // no parcel to measure by
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(offset_exaggeration(c.offset, c.extent), c.factor)
        << c.offset << " in " << c.extent;
  }
}

TEST(ViewerMapLayer, MapFilesAreToldFromSurveysByTheirSuffix) {
  const std::pair<const char*, bool> cases[] = {
      {"/a/46505-3411-102.xml", true}, {"C:\\地図\\13113.ZIP", true}, {"/a/b.SIM", false},
      {"/a.xml/b.SIM", false},         {"plot.txt", false},           {"xml", false}};
  for (const auto& [path, map] : cases) EXPECT_EQ(looks_like_map_file(path), map) << path;
}

}  // namespace
}  // namespace kelvara::viewer
