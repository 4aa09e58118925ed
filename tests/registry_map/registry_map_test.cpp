#include "registry_map/registry_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "core/numeric.h"
#include "registry_map/compare.h"
#include "tests/support/test_support.h"

namespace kelvara::registry_map {
namespace {

const std::string kFixture = std::string(KELVARA_TEST_DATA) + "/registry-map.xml";
const std::string kRealData = std::string(KELVARA_SHARED_DIR) + "/realdata";

const Parcel* parcel(const RegistryMap& map, const std::string& lot) {
  for (const Parcel& p : map.parcels) {
    if (p.lot == lot) return &p;
  }
  return nullptr;
}

std::string area2(double a) { return fmt_fixed(a, 0, 2); }

TEST(RegistryMapReader, ReadsEveryLayerOfTheFixture) {
  const MapSet set = read_registry_maps(kFixture);
  ASSERT_FALSE(set.error) << *set.error;
  EXPECT_TRUE(set.warnings.empty()) << set.warnings.front();
  ASSERT_EQ(set.maps.size(), 1u);
  const RegistryMap& map = set.maps.front();
  EXPECT_EQ(map.header.map_name, "試験（数値）");
  EXPECT_EQ(map.header.city_code, "99999");
  EXPECT_EQ(map.header.city_name, "試験市");
  EXPECT_EQ(map.header.zone, 9);
  EXPECT_EQ(map.header.datum_kind, "測量");

  ASSERT_EQ(map.parcels.size(), 4u);
  struct Expected {
    const char* lot;
    const char* area;
    std::size_t points;
    std::size_t holes;
    PrecisionClass precision;
    bool pseudo;
  };
  // The courtyard of 1-1 (one closed curve) comes off its area; 1-2 walks the curve it shares
  // with 1-1 backwards; 2 gives its positions inline; 地区外-1 is a pseudo-parcel.
  const Expected expected[] = {
      {"1-1", "384.00", 4, 1, PrecisionClass::kKou2, false},
      {"1-2", "400.00", 4, 0, PrecisionClass::kKou2, false},
      {"2", "300.00", 4, 0, PrecisionClass::kKou3, false},
      {"地区外-1", "200.00", 3, 0, PrecisionClass::kNone, true},
  };
  for (const Expected& e : expected) {
    const Parcel* p = parcel(map, e.lot);
    ASSERT_NE(p, nullptr) << e.lot;
    EXPECT_EQ(area2(p->area), e.area) << e.lot;
    EXPECT_EQ(p->exterior.size(), e.points) << e.lot;
    EXPECT_EQ(p->holes.size(), e.holes) << e.lot;
    EXPECT_EQ(p->precision, e.precision) << e.lot;
    EXPECT_EQ(p->pseudo, e.pseudo) << e.lot;
    EXPECT_EQ(p->oaza_name, "試験町");
  }
  // The shared edge: 1-2 runs from B (102) to C (103) the other way round from 1-1.
  const Parcel& p12 = *parcel(map, "1-2");
  std::vector<std::string> names;
  for (const std::int32_t i : p12.exterior)
    names.push_back(map.points[static_cast<std::size_t>(i)].name);
  EXPECT_EQ(names, (std::vector<std::string>{"102", "105", "106", "103"}));

  std::size_t boundary_points = 0;
  for (const MapPoint& p : map.points) boundary_points += p.boundary_point;
  EXPECT_EQ(boundary_points, 11u);
  EXPECT_EQ(map.lines.size(), 12u);
  ASSERT_EQ(map.control_points.size(), 1u);
  EXPECT_EQ(map.control_points[0].name, "T-1");
  EXPECT_EQ(map.control_points[0].kind, "地籍図根多角点");
  ASSERT_EQ(map.sheets.size(), 2u);
  EXPECT_EQ(map.sheets[0].number, "S1");
  EXPECT_EQ(map.sheets[0].scale, 500);
  EXPECT_EQ(map.sheets[0].made, "2020-3");
  EXPECT_DOUBLE_EQ(map.sheets[0].corners[3].north, -36120.0 - 5 + 50);
  ASSERT_EQ(map.sheets[1].parcels.size(), 2u);
  EXPECT_EQ(map.parcels[static_cast<std::size_t>(map.sheets[1].parcels[1])].lot, "地区外-1");
}

TEST(RegistryMapReader, ReadsTheMapInsideNestedZips) {
  const MapSet set = read_registry_maps(std::string(KELVARA_TEST_DATA) + "/registry-map.zip");
  ASSERT_FALSE(set.error) << *set.error;
  ASSERT_EQ(set.maps.size(), 1u);
  EXPECT_NE(set.maps[0].source.find("99999/99999-0001.zip の中の 99999-0001.xml"),
            std::string::npos)
      << set.maps[0].source;
  EXPECT_EQ(set.maps[0].parcels.size(), 4u);
  EXPECT_EQ(area2(set.maps[0].parcels[0].area), "384.00");
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Bad input: the file, the element and the reason in one message; the map refused where its
// figures would all be doubtful, the one record left out where only it is broken.
TEST(RegistryMapReader, NamesTheFileElementAndReasonOfBadInput) {
  const std::string good = testing::read_bytes(kFixture);
  const std::string name = "bad.xml";
  struct Case {
    const char* what;
    std::function<std::string()> text;
    bool refused;         // an error, no map; otherwise a warning and the record left out
    std::string message;  // part of the message
    const char* lot_left_out = nullptr;  // the parcel without a shape, for a warning
  };
  const Case cases[] = {
      // The parser's own words are English: the reason is said in Japanese.
      {"broken XML", [&] { return good.substr(0, good.size() / 2); }, true,
       "XML "
       "として読めません（閉じていないタグがあります（ファイルが途中で切れているかもしれません）"
       "）"},
      {"mismatched tag", [&] { return replaced(good, "</地図名>", "</地名>"); }, true,
       "4 行目: XML として読めません（開始タグと終了タグの名前が合っていません）"},
      {"not UTF-8", [&] { return replaced(good, "試験市", "\x8e\x8e\x8c\xb1"); }, true,
       "UTF-8 でない文字があります"},
      {"Shift_JIS declared",
       [&] { return replaced(good, "encoding=\"UTF-8\"", "encoding=\"Shift_JIS\""); }, false, "",
       nullptr},
      {"unknown zone", [&] { return replaced(good, "公共座標9系", "公共座標20系"); }, true,
       "座標系: 「公共座標20系」は知らない座標系です"},
      {"no zone", [&] { return replaced(good, "<座標系>公共座標9系</座標系>", ""); }, true,
       "座標系がありません"},
      {"far from the zone's origin",
       [&] {
         std::string t = good;
         for (std::size_t at = 0; (at = t.find("<zmn:X>-361", at)) != std::string::npos;)
           t.replace(at, 11, "<zmn:X>39361");
         return t;
       },
       true, "公共座標9系の原点から離れすぎています"},
      {"not a number",
       [&] { return replaced(good, "<zmn:X>-36120.000</zmn:X>", "<zmn:X>abc</zmn:X>"); }, true,
       "zmn:X: 座標が数ではありません（「abc」）"},
      {"not a map", [&] { return std::string("<?xml version=\"1.0\"?><html/>"); }, true,
       "地図XML ではありません"},
      {"entity declaration",
       [&] { return replaced(good, "<地図 ", "<!DOCTYPE 地図 [<!ENTITY a \"aaaa\">]><地図 "); },
       true, "文書型宣言"},
      {"empty", [] { return std::string(); }, true, "空のファイルです"},
      {"ring not closed",
       [&] { return replaced(good, "<zmn:GM_CompositeCurve.generator idref=\"C4\"/>", ""); }, false,
       "筆 H1（地番 1-1）（面 F1）: 外周の輪が閉じていません（始点と終点が 20.000 m 離れています）",
       "1-1"},
      {"curves that do not join",
       [&] {
         return replaced(good,
                         "idref=\"C7\"/>\n\t\t\t\t\t<zmn:GM_CompositeCurve.generator idref=\"C8\"",
                         "idref=\"C8\"/>\n\t\t\t\t\t<zmn:GM_CompositeCurve.generator idref=\"C7\"");
       },
       false, "外周の線 C8 が前の線 C6 につながりません", "1-2"},
      {"missing curve",
       [&] { return replaced(good, "generator idref=\"C11\"", "generator idref=\"C99\""); }, false,
       "線 C99 がありません", "地区外-1"},
      {"missing point", [&] { return replaced(good, "point idref=\"PI\"", "point idref=\"PZ\""); },
       false, "線 C11 の点 PZ がありません", "地区外-1"},
      {"missing surface",
       [&] { return replaced(good, "<形状 idref=\"F3\"/>", "<形状 idref=\"F9\"/>"); }, false,
       "筆 H3（地番 2）: 形状 F9 の面がない", "2"},
      {"fewer than 3 points",
       [&] {
         return replaced(
             good, "idref=\"C12\"/>\n\t\t\t\t\t<zmn:GM_CompositeCurve.generator idref=\"C7\"/>",
             "idref=\"C11\"/>");
       },
       false, "外周の点が 2 つしかありません（3 つ以上要ります）", "地区外-1"},
  };
  for (const Case& c : cases) {
    const MapSet set = read_registry_map_bytes(c.text(), name);
    if (c.refused) {
      ASSERT_TRUE(set.error) << c.what;
      EXPECT_TRUE(set.maps.empty()) << c.what;
      EXPECT_EQ(set.error->rfind(name + ": ", 0), 0u) << c.what << ": " << *set.error;
      EXPECT_NE(set.error->find(c.message), std::string::npos) << c.what << ": " << *set.error;
      continue;
    }
    ASSERT_FALSE(set.error) << c.what << ": " << *set.error;
    if (c.lot_left_out == nullptr) {
      EXPECT_TRUE(set.warnings.empty()) << c.what;
      continue;
    }
    ASSERT_FALSE(set.warnings.empty()) << c.what;
    bool said = false;
    for (const std::string& w : set.warnings) {
      EXPECT_EQ(w.rfind(name + ": ", 0), 0u) << w;
      said = said || w.find(c.message) != std::string::npos;
    }
    EXPECT_TRUE(said) << c.what << ": " << set.warnings[0];
    const Parcel* p = parcel(set.maps[0], c.lot_left_out);
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_TRUE(p->exterior.empty()) << c.what;
    EXPECT_EQ(set.maps[0].parcels.size(), 4u) << c.what;
  }
}

TEST(RegistryMapReader, RefusesWhatIsNotAReadableMapFile) {
  testing::TempDir dir;
  EXPECT_NE(read_registry_maps(dir.file("none.xml")).error.value_or("").find("none.xml"),
            std::string::npos);
  const std::string broken_zip =
      testing::write_bytes(dir, "broken.zip", std::string("PK\x03\x04garbage", 11));
  EXPECT_NE(read_registry_maps(broken_zip).error.value_or("").find("zip として読めません"),
            std::string::npos);
  EXPECT_NE(read_registry_maps(std::string(KELVARA_TEST_DATA) + "/registry-no-map.zip")
                .error.value_or("")
                .find("地図XML（.xml）が入っていません"),
            std::string::npos);
}

TEST(RegistryMapReader, PrecisionClassesAndTheirTolerances) {
  const std::pair<const char*, double> classes[] = {{"甲一", 0.06}, {"甲二", 0.20}, {"甲三", 0.45},
                                                    {"乙一", 0.75}, {"乙二", 1.50}, {"乙三", 3.00}};
  for (const auto& [name, tolerance] : classes) {
    EXPECT_EQ(boundary_point_tolerance(precision_class_named(name)), tolerance) << name;
  }
  EXPECT_EQ(precision_class_named("丙"), PrecisionClass::kNone);
  EXPECT_FALSE(boundary_point_tolerance(PrecisionClass::kNone));
}

// The registry's own files: every parcel read, areas as an independent shoelace over the XML
// gives them.
TEST(RegistryMapReader, ReadsTheRealMapFiles) {
  if (!std::filesystem::exists(kRealData + "/46505-3411-102.xml")) {
    GTEST_SKIP() << "the real map files (../shared/realdata) are not here";
  }
  {
    const MapSet set = read_registry_maps(kRealData + "/46505-3411-102.xml");
    ASSERT_FALSE(set.error) << *set.error;
    EXPECT_TRUE(set.warnings.empty());
    const RegistryMap& map = set.maps.at(0);
    EXPECT_EQ(map.header.zone, 2);
    EXPECT_EQ(map.parcels.size(), 169u);
    EXPECT_EQ(map.sheets.size(), 24u);
    EXPECT_EQ(map.control_points.size(), 41u);
    double total = 0;
    std::size_t boundary = 0;
    for (const Parcel& p : map.parcels) {
      EXPECT_EQ(p.precision, PrecisionClass::kKou3);
      total += shown_area(p.area);  // each as listed, to the hundredth
    }
    for (const MapPoint& p : map.points) boundary += p.boundary_point;
    EXPECT_EQ(boundary, 1652u);
    EXPECT_EQ(area2(total), "140241.61");
  }
  {
    const MapSet set = read_registry_maps(kRealData + "/13113-0110-1.xml");
    ASSERT_FALSE(set.error) << *set.error;
    const RegistryMap& map = set.maps.at(0);
    EXPECT_EQ(map.header.zone, 0);
    EXPECT_EQ(map.parcels.size(), 353u);
    EXPECT_EQ(map.sheets.size(), 4u);
    for (const Parcel& p : map.parcels) EXPECT_FALSE(p.exterior.empty()) << p.lot;
  }
}

}  // namespace
}  // namespace kelvara::registry_map
