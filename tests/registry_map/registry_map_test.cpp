#include "registry_map/registry_map.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "core/numeric.h"
#include "registry_map/compare.h"
#include "registry_map/map_fit.h"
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
    std::size_t parcels = 4;             // the parcels read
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
       [&] { return replaced(good, "<zmn:X>-36120.000</zmn:X>", "<zmn:X>abc</zmn:X>"); }, false,
       "zmn:X: 座標が数ではありません（「abc」）。zmn:GM_Point PA は読みませんでした", "1-1"},
      {"a number with an element inside",
       [&] { return replaced(good, "<zmn:X>-36120.000</zmn:X>", "<zmn:X>-5<b/>-36120.0</zmn:X>"); },
       false, "zmn:X: 中に要素「b」があります", "1-1"},
      {"two X",
       [&] {
         return replaced(good, "<zmn:X>-36120.000</zmn:X>",
                         "<zmn:X>-36120.000</zmn:X><zmn:X>-36000.000</zmn:X>");
       },
       false, "zmn:X: X が 2 つあります", "1-1"},
      {"a lot with text and an element mixed",
       [&] { return replaced(good, "<地番>2</地番>", "<地番>2<b/>-1</地番>"); }, false,
       "地番: 文字と要素「b」が混ざっています。筆 H3", nullptr, 3},
      {"a text beyond what any field holds",
       [&] {
         return replaced(good, "<地番>2</地番>", "<地番>2" + std::string(5000, '9') + "</地番>");
       },
       false, "行目の 地番: 文字列が 4096 バイトを超えています。筆 H3 は読みませんでした", nullptr,
       3},
      {"a parcel id twice", [&] { return replaced(good, "<筆 id=\"H2\">", "<筆 id=\"H1\">"); },
       false, "筆: id H1 が 2 度定義されています。筆 H1（地番 1-2） は読みませんでした", nullptr,
       3},
      {"a point id twice",
       [&] { return replaced(good, "<zmn:GM_Point id=\"PB\">", "<zmn:GM_Point id=\"PA\">"); },
       false, "zmn:GM_Point: id PA が 2 度定義されています", nullptr},
      // Rings that would count ground twice, or take off ground the parcel does not hold.
      {"the same hole twice",
       [&] {
         const std::string hole =
             "<zmn:GM_SurfaceBoundary.interior><zmn:GM_Ring>\n\t\t\t\t\t"
             "<zmn:GM_CompositeCurve.generator idref=\"C5\"/>\n\t\t\t\t"
             "</zmn:GM_Ring></zmn:GM_SurfaceBoundary.interior>";
         return replaced(good, hole, hole + hole);
       },
       false, "筆 H1（地番 1-1）（面 F1）: 線 C5 を 2 度使っています", "1-1"},
      {"a ring that walks its curves twice",
       [&] {
         const std::string c4 = "<zmn:GM_CompositeCurve.generator idref=\"C4\"/>";
         std::string again;
         for (const char* c : {"C1", "C2", "C3", "C4"})
           again += std::string("<zmn:GM_CompositeCurve.generator idref=\"") + c + "\"/>";
         return replaced(good, c4, c4 + again);
       },
       false, "線 C1 を 2 度使っています", "1-1"},
      {"one surface for two parcels",
       [&] { return replaced(good, "<形状 idref=\"F3\"/>", "<形状 idref=\"F1\"/>"); }, false,
       "筆 H3（地番 2）（面 F1）: 面 F1 はほかの筆の形です", "2"},
      {"a hole outside its exterior",
       [&] {
         return replaced(good, "<zmn:GM_CompositeCurve.generator idref=\"C5\"/>",
                         "<zmn:GM_CompositeCurve.generator idref=\"C9\"/>"
                         "<zmn:GM_CompositeCurve.generator idref=\"C10\"/>");
       },
       false, "筆 H1（地番 1-1）（面 F1）: 内周 1 が外周の外にあります", "1-1"},
      {"one curve drawn by two boundary lines",
       [&] {
         return replaced(good, "<形状 idref=\"C2\"/>\n\t\t\t<線種別>",
                         "<形状 idref=\"C1\"/>\n\t\t\t<線種別>");
       },
       false, "行目の筆界線: 線 C1 はほかの筆界線がすでに使っているため読みませんでした", nullptr},
      {"two coordinate systems",
       [&] {
         return replaced(good, "<座標系>公共座標9系</座標系>",
                         "<座標系>公共座標9系</座標系><座標系>公共座標2系</座標系>");
       },
       true, "座標系が 2 つあります（「公共座標9系」と「公共座標2系」）"},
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
         // C11 runs E, I and back to E, alone the ring of 地区外-1.
         const std::string i =
             "<zmn:GM_PointRef.point idref=\"PI\"/></zmn:GM_Position.indirect>"
             "</zmn:GM_PointArray.column>";
         const std::string e =
             "<zmn:GM_PointArray.column><zmn:GM_Position.indirect>"
             "<zmn:GM_PointRef.point idref=\"PE\"/></zmn:GM_Position.indirect>"
             "</zmn:GM_PointArray.column>";
         return replaced(replaced(good,
                                  "idref=\"C11\"/>\n\t\t\t\t\t<zmn:GM_CompositeCurve.generator "
                                  "idref=\"C12\"/>\n\t\t\t\t\t<zmn:GM_CompositeCurve.generator "
                                  "idref=\"C7\"/>",
                                  "idref=\"C11\"/>"),
                         i, i + e);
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
    EXPECT_EQ(set.maps[0].parcels.size(), c.parcels) << c.what;
    if (c.message.empty()) {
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
    if (c.lot_left_out != nullptr) {
      const Parcel* p = parcel(set.maps[0], c.lot_left_out);
      ASSERT_NE(p, nullptr) << c.what;
      EXPECT_TRUE(p->exterior.empty()) << c.what;
    }
    // What the fault does not touch stands: lot 2's curves give their positions inline.
    if (c.lot_left_out == nullptr || std::string(c.lot_left_out) != "2") {
      const Parcel* two = parcel(set.maps[0], "2");
      if (two != nullptr) {
        EXPECT_EQ(area2(two->area), "300.00") << c.what;
      }
    }
  }
}

// Ids are texts: P01 and P001 are two points, however the reader files numbered ids.
TEST(RegistryMapReader, IdsThatDifferInLeadingZerosAreDistinct) {
  std::string text = testing::read_bytes(kFixture);
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"\"PA\"", "\"P01\""}, {"\"PB\"", "\"P001\""}}) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
  }
  const MapSet set = read_registry_map_bytes(text, "ids.xml");
  ASSERT_FALSE(set.error) << *set.error;
  EXPECT_TRUE(set.warnings.empty()) << set.warnings.front();
  EXPECT_EQ(area2(parcel(set.maps.at(0), "1-1")->area), "384.00");
}

// A coordinate that the reader's pieces of 256 KB split is read whole, however many blanks
// stand before it.
TEST(RegistryMapReader, NumbersAreNeverCutWherePiecesOfTheFileMeet) {
  const std::string good = testing::read_bytes(kFixture);
  const std::string head = "<zmn:X>";
  const std::size_t at = good.find(head + "-36120.000</zmn:X>") + head.size();
  for (const std::size_t before : {std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
    // "-36120.000" begins `before` bytes ahead of the end of the first piece.
    const std::size_t blanks = (std::size_t{1} << 18) - before - at;
    std::string text = good;
    text.insert(at, std::string(blanks, ' '));
    testing::TempDir dir;
    const MapSet set = read_registry_maps(testing::write_bytes(dir, "split.xml", text));
    ASSERT_FALSE(set.error) << *set.error;
    EXPECT_TRUE(set.warnings.empty()) << set.warnings.front();
    EXPECT_EQ(area2(parcel(set.maps.at(0), "1-1")->area), "384.00") << before;
  }
}

// A zip of the entries (deflated), as its bytes.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  testing::TempDir dir;
  const std::string path = dir.file("made.zip");
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(z, nullptr);
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    EXPECT_GE(zip_file_add(z, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  EXPECT_EQ(zip_close(z), 0);
  return testing::read_bytes(path);
}

// A map in a zip that cannot be read is left out with a warning naming it; the others stand.
TEST(RegistryMapReader, LeavesOutTheUnreadableMapsOfAZip) {
  const std::string good = testing::read_bytes(kFixture);
  const std::string broken = good.substr(0, good.size() / 2);
  const MapSet set = read_registry_map_bytes(
      zip_of({{"a.xml", good}, {"b.xml", broken}, {"c.zip", "PK\x03\x04 not a zip"}}), "z.zip");
  ASSERT_FALSE(set.error) << *set.error;
  ASSERT_EQ(set.maps.size(), 1u);
  EXPECT_EQ(set.maps[0].parcels.size(), 4u);
  ASSERT_EQ(set.warnings.size(), 2u);
  EXPECT_NE(set.warnings[0].find("z.zip の中の b.xml: "), std::string::npos) << set.warnings[0];
  EXPECT_NE(set.warnings[0].find("この地図は読みませんでした"), std::string::npos);
  EXPECT_NE(set.warnings[1].find("z.zip の中の c.zip: zip として読めません"), std::string::npos)
      << set.warnings[1];
  // No map at all: the input is refused with the reason of the first.
  const MapSet none = read_registry_map_bytes(zip_of({{"b.xml", broken}}), "z.zip");
  ASSERT_TRUE(none.error);
  EXPECT_NE(none.error->find("z.zip の中の b.xml: "), std::string::npos) << *none.error;
  EXPECT_TRUE(none.maps.empty());
}

// What one input unpacks to is capped, zips within zips and map text together, and a plain map
// file has the same limit as the map zipped. The limits are lowered here so that a few
// megabytes of blanks stand for a bomb of gigabytes.
TEST(RegistryMapReader, CapsWhatOneInputUnpacksTo) {
  std::string map = testing::read_bytes(kFixture);
  map.insert(map.rfind("</地図>"), std::string(std::size_t{3} << 20, ' '));  // 3 MB of blanks
  const std::string zipped = zip_of({{"a.xml", map}});
  const std::string nested = zip_of({{"b.zip", zip_of({{"c.zip", zipped}})}});
  testing::TempDir dir;
  const std::string plain_file = testing::write_bytes(dir, "plain.xml", map);
  const std::string nested_file = testing::write_bytes(dir, "nested.zip", nested);
  ASSERT_LT(nested.size(), std::size_t{64} << 10);

  const ReadLimits roomy{std::uint64_t{8} << 20, std::uint64_t{1} << 20};
  for (const std::string& file : {plain_file, nested_file}) {
    const MapSet set = read_registry_maps(file, roomy);
    ASSERT_FALSE(set.error) << file << ": " << *set.error;
    EXPECT_EQ(set.maps.at(0).parcels.size(), 4u);
  }
  struct Case {
    std::string file;
    ReadLimits limits;
    std::string message;
  };
  const Case cases[] = {
      {plain_file,
       {std::uint64_t{2} << 20, std::uint64_t{1} << 20},
       "plain.xml: 大きさが上限（2 MB）を超えるため読みません"},
      {nested_file,
       {std::uint64_t{2} << 20, std::uint64_t{1} << 20},
       "の中の a.xml: 展開した大きさが上限（2 MB）を超えるため読みません"},
      {nested_file,
       {std::uint64_t{8} << 20, 1024},
       "b.zip: 入れ子の zip が上限（1 KB）を超えるため読みません"},
  };
  for (const Case& c : cases) {
    const MapSet set = read_registry_maps(c.file, c.limits);
    ASSERT_TRUE(set.error) << c.file;
    EXPECT_NE(set.error->find(c.message), std::string::npos) << *set.error;
    EXPECT_TRUE(set.maps.empty());
  }
}

// A municipality's zip of two 大字 whose lot numbers repeat: 東町, first in the zip, lies
// 1000 m north of 西町, whose 1-2 the registry writes as 1番2.
MapSet two_towns() {
  const std::string good = testing::read_bytes(kFixture);
  // 東町, first in the zip, lies 1000 m north of 西町, whose 1-2 the registry writes as 1番2.
  std::string east = good, west = good;
  for (std::size_t at = 0; (at = east.find("<zmn:X>-36", at)) != std::string::npos;)
    east.replace(at, 10, "<zmn:X>-35");
  east = replaced(east, "試験町", "東町");
  for (std::string* map : {&east, &west}) {
    for (std::size_t at = 0; (at = map->find("<大字名>試験町", at)) != std::string::npos;)
      map->replace(at, std::string("<大字名>試験町").size(), "<大字名>西町");
  }
  for (std::size_t at = 0; (at = east.find("<大字名>西町", at)) != std::string::npos;)
    east.replace(at, std::string("<大字名>西町").size(), "<大字名>東町");
  west = replaced(west, "<地番>1-2</地番>", "<地番>1番2</地番>");
  return read_registry_map_bytes(zip_of({{"east.xml", east}, {"west.xml", west}}), "城.zip");
}

// The parcel compared is the one of that 地番 beneath the survey lot, wherever it stands in the
// file.
TEST(MapComparison, ChoosesTheParcelOfTheLotBeneathTheSurvey) {
  const MapSet maps = two_towns();
  ASSERT_FALSE(maps.error) << *maps.error;
  const std::string fixture = testing::read_bytes(kFixture);
  ASSERT_EQ(maps.maps.size(), 2u);
  const RegistryMap& w = maps.maps[1];
  const auto outline = [&](const std::string& lot) {
    return ring_positions(w, parcel(w, lot)->exterior);
  };

  // The survey's area is the map parcel's, so that the areas agree.
  const auto area = [&](const std::string& lot) { return parcel(w, lot)->area; };
  const std::string courtyard =
      "地図の筆に内周（穴）が 1 か所あり、地図面積はその分を除いた面積です";
  struct Case {
    const char* label;
    std::vector<Position> boundary;
    double area;
    std::optional<std::size_t> map;  // the map of the parcel chosen, or none
    std::string note;                // the row's note ("" for none)
  };
  const Case cases[] = {
      {"1-1", outline("1-1"), area("1-1"), 1, courtyard},
      {"西町1-1", outline("1-1"), area("1-1"), 1, courtyard},
      {"1-2", outline("1番2"), area("1番2"), 1, ""},
      {"1番地2", outline("1番2"), area("1番2"), 1, ""},
      {"東町1-1", outline("1-1"), area("1-1"), std::nullopt,
       "地番 東町1-1 の筆は地図の 東町 "
       "にありますが、この画地の位置にはありません。この位置の地図の筆は 西町 地番 1-1 です"},
      {"1-1", outline("2"), area("2"), std::nullopt,
       "地番 1-1 の筆は地図の 東町・西町 "
       "にありますが、この画地の位置にはありません。この位置の地図の筆は 西町 地番 2 です"},
      {"9", outline("1番2"), area("1番2"), std::nullopt,
       "この位置の地図の筆は 西町 地番 1番2 です"},
  };
  for (const Case& c : cases) {
    const Comparison result = compare_with_map({SurveyParcel{c.label, c.area, c.boundary}}, maps);
    ASSERT_EQ(result.rows.size(), 1u) << c.label;
    const ComparisonRow& row = result.rows[0];
    EXPECT_EQ(row.match.has_value(), c.map.has_value()) << c.label;
    if (row.match && c.map) {
      EXPECT_EQ(row.match->map, *c.map) << c.label;
      EXPECT_EQ(row.verdict, Verdict::kWithin) << c.label;
      EXPECT_EQ(fmt_fixed(row.max_offset.value_or(-1), 0, 3), "0.000") << c.label;
    } else {
      EXPECT_EQ(row.verdict, Verdict::kNotInMap) << c.label;
    }
    EXPECT_EQ(row.note, c.note) << c.label;
  }
  // A map in a local system has no place to compare: its lot is known by the number alone.
  const MapSet local =
      read_registry_map_bytes(replaced(fixture, "公共座標9系", "任意座標系"), "local.xml");
  const Comparison shown = compare_with_map({SurveyParcel{"1-1", 0, outline("2")}}, local);
  ASSERT_TRUE(shown.rows.at(0).match);
  EXPECT_EQ(shown.rows[0].verdict, Verdict::kReference);
}

// The map fit starts from the parcels the comparison takes for the lots: where 地番 repeat
// across 大字, those beneath the survey's lots, not the first of each 地番 in the file.
TEST(MapComparison, TheFitAndTheComparisonTakeTheSameParcelOfALot) {
  const MapSet maps = two_towns();
  ASSERT_FALSE(maps.error) << *maps.error;
  const RegistryMap& w = maps.maps.at(1);
  std::vector<SurveyParcel> survey;
  for (const char* lot : {"1-1", "1番2", "2"}) {
    const Parcel& p = *parcel(w, lot);
    survey.push_back(SurveyParcel{plain_lot(lot), p.area, ring_positions(w, p.exterior)});
  }
  const MapLotIndex index(maps);
  for (const SurveyParcel& s : survey) {
    const auto ref = index.parcel_of(s);
    ASSERT_TRUE(ref) << s.label;
    EXPECT_EQ(ref->map, 1u) << s.label;
    EXPECT_EQ(index.parcels_of(s.label)->size(), 2u) << s.label;
  }
  const MapFitOutcome fitted = fit_map_to_survey(survey, maps, fitting::Model::kHelmert);
  ASSERT_TRUE(fitted.fit) << fitted.error;
  const Position shift = fitted.fit->transform.shift();
  EXPECT_NEAR(shift.north, 0, 0.001);
  EXPECT_NEAR(shift.east, 0, 0.001);
  EXPECT_NEAR(fitted.fit->transform.scale(), 1, 1e-9);
  for (const ComparisonRow& row :
       compare_with_map(survey, moved_maps(maps, fitted.fit->transform)).rows) {
    ASSERT_TRUE(row.match) << row.label;
    EXPECT_EQ(row.match->map, 1u) << row.label;
  }
}

// Corners in place do not make a lot 適合: the difference of the areas is judged against the
// class's area tolerance ((0.05 + 0.01·F^¼)·F^½, 1.89 m² for 甲二 at 400 m²), and a map
// parcel with a courtyard says so in 備考.
TEST(MapComparison, TheAreaDifferenceIsJudgedAgainstTheClasssAreaTolerance) {
  const MapSet maps = read_registry_maps(kFixture);
  ASSERT_FALSE(maps.error) << *maps.error;
  const RegistryMap& map = maps.maps.at(0);
  const auto outline = [&](const std::string& lot) {
    return ring_positions(map, parcel(map, lot)->exterior);
  };
  const std::string courtyard =
      "地図の筆に内周（穴）が 1 か所あり、地図面積はその分を除いた面積です";
  struct Case {
    const char* lot;
    double survey_area;
    Verdict verdict;
    std::string note;
  };
  const Case cases[] = {
      // 1-1 surveyed without its courtyard: 400 m² against the map's 384 m².
      {"1-1", 400.0, Verdict::kBeyond,
       "面積差 16.00 m² が面積の公差（甲二）±1.89 m² を超えています。" + courtyard},
      {"1-1", 384.0, Verdict::kWithin, courtyard},
      {"1-2", 400.0, Verdict::kWithin, ""},
      {"1-2", 401.89, Verdict::kWithin, ""},
      {"1-2", 398.10, Verdict::kBeyond,
       "面積差 -1.90 m² が面積の公差（甲二）±1.89 m² を超えています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lot) + " " + fmt_fixed(c.survey_area, 0, 2));
    const Comparison result =
        compare_with_map({SurveyParcel{c.lot, c.survey_area, outline(c.lot)}}, maps);
    ASSERT_EQ(result.rows.size(), 1u);
    const ComparisonRow& row = result.rows[0];
    EXPECT_EQ(fmt_fixed(row.max_offset.value_or(-1), 0, 3), "0.000");
    EXPECT_EQ(row.verdict, c.verdict);
    EXPECT_EQ(row.note, c.note);
    ASSERT_TRUE(row.area_tolerance);
    EXPECT_NEAR(*row.area_tolerance, *area_tolerance(PrecisionClass::kKou2, c.survey_area), 1e-12);
  }
}

// A point on a straight side of the survey lot (a neighbour's corner, or one a division
// added) is measured to the map's boundary line, not to the nearest map corner along the side:
// a division of the lot next door never changes this lot's verdict.
TEST(MapComparison, APointOnASideIsMeasuredToTheMapsBoundaryLine) {
  const MapSet maps = read_registry_maps(kFixture);
  ASSERT_FALSE(maps.error) << *maps.error;
  const RegistryMap& map = maps.maps.at(0);
  const Parcel& lot = *parcel(map, "1-2");
  const std::vector<Position> outline = ring_positions(map, lot.exterior);
  // The survey's corners 5 cm off the map's, across the first side.
  const Position a = outline[0], b = outline[1];
  const double length = geometry::distance(a, b);
  const Position across{(b.east - a.east) / length * 0.05, -(b.north - a.north) / length * 0.05};
  std::vector<Position> moved;
  for (const Position& p : outline) moved.push_back({p.north + across.north, p.east + across.east});
  const auto compared = [&](const std::vector<Position>& boundary) {
    return compare_with_map({SurveyParcel{"1-2", lot.area, boundary}}, maps).rows.at(0);
  };
  const ComparisonRow before = compared(moved);
  EXPECT_EQ(fmt_fixed(*before.max_offset, 0, 3), "0.050");
  EXPECT_EQ(before.note, "");
  for (const double along : {0.01, 0.37, 0.5, 0.99}) {
    SCOPED_TRACE(along);
    std::vector<Position> divided = moved;
    const Position inserted{moved[0].north + (moved[1].north - moved[0].north) * along,
                            moved[0].east + (moved[1].east - moved[0].east) * along};
    divided.insert(divided.begin() + 1, inserted);
    const ComparisonRow after = compared(divided);
    EXPECT_EQ(fmt_fixed(*after.max_offset, 0, 3), "0.050");
    EXPECT_EQ(after.verdict, before.verdict);
    EXPECT_EQ(after.offsets.size(), 5u);
    EXPECT_NEAR(after.offsets[1].distance, 0.05, 1e-9);
    EXPECT_EQ(after.note, "辺の途中の点 1 点は地図の筆界線までの距離で比べています");
  }
  // A corner off the side by more than a millimetre is a corner, measured to the map's corner.
  std::vector<Position> bent = moved;
  const Position bend{(moved[0].north + moved[1].north) / 2 + across.north * 0.1,
                      (moved[0].east + moved[1].east) / 2 + across.east * 0.1};
  bent.insert(bent.begin() + 1, bend);
  const ComparisonRow corner = compared(bent);
  EXPECT_GT(corner.offsets[1].distance, length / 2 - 0.1);
  EXPECT_EQ(corner.verdict, Verdict::kBeyond);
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
