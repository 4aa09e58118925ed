// map-list, map-compare and map-export on the registry map fixtures (tests/data/
// make_registry_map.py writes them and prints their exact areas).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

#include "tests/gis_export/ogr_read.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

const std::string kData = KELVARA_TEST_DATA;
const std::string kMap = kData + "/registry-map.xml";
const std::string kSurvey = kData + "/registry-survey.SIM";

TEST(CliMapList, ListsTheParcelsInFileOrder) {
  const CliRun tsv = run_cli({"map-list", "--format", "tsv", kMap});
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(tsv.out,
            "大字名\t地番\t面積\t精度区分\t座標値種別\t点数\n"
            "試験町\t1-1\t384.00\t甲二\t測量成果\t4\n"
            "試験町\t1-2\t400.00\t甲二\t測量成果\t4\n"
            "試験町\t2\t300.00\t甲三\t測量成果\t4\n");
  const CliRun all = run_cli({"map-list", "--all", "--format", "tsv", kData + "/registry-map.zip"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("試験町\t地区外-1\t200.00\t\t測量成果\t3\n"), std::string::npos)
      << all.out;

  const CliRun table = run_cli({"map-list", kMap});
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("試験（数値）（試験市）公共座標9系・測量"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("3 筆、面積計 1084.00 m²（地区外・別図の 1 件は --all で表示）"),
            std::string::npos)
      << table.out;
}

// The areas are judged too: 1-1's map parcel has a 16 m² courtyard the survey does not, and
// 1-2 differs by 2.78 m², beyond 甲二's 1.90 m² for a lot of 400 m².
const std::string kOver11 =
    "面積差 17.70 m² が面積の公差（甲二）±1.90 m² を超えています。"
    "地図の筆に内周（穴）が 1 か所あり、地図面積はその分を除いた面積です";
const std::string kOver12 = "面積差 2.78 m² が面積の公差（甲二）±1.90 m² を超えています";

TEST(CliMapCompare, JudgesEachParcelByTheMapsTolerance) {
  const CliRun tsv = run_cli({"map-compare", "--format", "tsv", kSurvey, kMap});
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(tsv.out,
            "地番\t測量面積\t地図面積\t面積差\t最大較差\t精度区分\t公差\t判定\t備考\n"
            "1-1\t401.70\t384.00\t17.70\t0.150\t甲二\t0.20\t超過\t" +
                kOver11 + "\n" + "1-2\t402.78\t400.00\t2.78\t0.300\t甲二\t0.20\t超過\t" + kOver12 +
                "\n" +
                "2\t298.02\t300.00\t-1.98\t0.150\t甲三\t0.45\t適合\t\n"
                "9\t100.00\t\t\t\t\t\t地図になし\t\n");
  EXPECT_EQ(
      run_cli({"map-compare", "--fail-on", "exceed", "--format", "tsv", kSurvey, kMap}).status, 3);
  // Only parcel 2 selected: nothing beyond its tolerance.
  EXPECT_EQ(run_cli({"map-compare", "--fail-on=exceed", "--name", "2", kSurvey, kMap}).status, 0);

  // The table adds the neighbours a survey drawing records: the map parcels that touch.
  const CliRun table = run_cli({"map-compare", kSurvey, kMap});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(
      table.out,
      "地番  測量面積  地図面積  面積差  最大較差  精度区分  公差  判定        隣接地    備考\n"
      "1-1     401.70    384.00   17.70     0.150  甲二      0.20  超過        1-2・2    " +
          kOver11 + "\n" +
          "1-2     402.78    400.00    2.78     0.300  甲二      0.20  超過        1-1・2    " +
          kOver12 +
          "\n"
          "2       298.02    300.00   -1.98     0.150  甲三      0.45  適合        1-1・1-2\n"
          "9       100.00                                              地図になし\n"
          "比較した画地 4 筆：適合 1、超過 2、参考 0、地図になし 1\n");
}

// The neighbours are listed in lot order, whatever order the map file holds its parcels in:
// lot 2 moved before 1-1 in the file changes no line of the table.
TEST(CliMapCompare, ListsTheNeighboursInLotOrder) {
  testing::TempDir dir;
  std::string text = testing::read_bytes(kMap);
  const auto lot_2 = text.find("\t\t<筆 id=\"H3\">");
  const auto after = text.find("\t\t<筆 id=\"H4\">");
  ASSERT_NE(lot_2, std::string::npos);
  ASSERT_NE(after, std::string::npos);
  const std::string moved = text.substr(lot_2, after - lot_2);
  text.erase(lot_2, after - lot_2);
  text.insert(text.find("\t\t<筆 id=\"H1\">"), moved);
  const std::string reordered = testing::write_bytes(dir, "reordered.xml", text);
  const CliRun table = run_cli({"map-compare", kSurvey, reordered});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.out, run_cli({"map-compare", kSurvey, kMap}).out);
}

// A digitised map, one in an arbitrary local system and a parcel without a class are shown
// beside the survey and not judged, and the row says why.
TEST(CliMapCompare, ShowsUnjudgedMapsForReference) {
  testing::TempDir dir;
  const std::string good = testing::read_bytes(kMap);
  const std::array<std::string, 3> changes[] = {
      {"公共座標9系", "任意座標系", "任意座標系の地図で公共座標がないため、判定しません"},
      {"測量成果", "図上測量", "図上測量（図面から読み取った座標）の地図のため、判定しません"},
      {"甲二", "", "精度区分がないため、判定しません"}};
  for (const auto& [from, to, why] : changes) {
    std::string text = good;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
      text.replace(at, from.size(), to);
    }
    const std::string map = testing::write_bytes(dir, "map.xml", text);
    const CliRun run =
        run_cli({"map-compare", "--fail-on", "exceed", "--format", "tsv", kSurvey, map});
    EXPECT_EQ(run.status, 0) << to << run.err;
    EXPECT_NE(run.out.find(std::string("1-2\t402.78\t400.00\t2.78\t0.300\t") +
                           (to.empty() ? "" : "甲二") + "\t\t参考\t" + why + "\n"),
              std::string::npos)
        << to << "\n"
        << run.out;
  }
}

// A map in an arbitrary local system lies wherever its own origin is: no zone brings it over the
// survey, and the message says what does.
TEST(CliMapCompare, SaysALocalMapHasNoPublicCoordinates) {
  testing::TempDir dir;
  std::string text = testing::read_bytes(kMap);
  text.replace(text.find("公共座標9系"), std::string("公共座標9系").size(), "任意座標系");
  for (std::size_t at = 0; (at = text.find("<zmn:X>-36", at)) != std::string::npos;)
    text.replace(at, 10, "<zmn:X>-6");
  const CliRun run =
      run_cli({"map-compare", kSurvey, testing::write_bytes(dir, "local.xml", text)});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("地図は任意座標系で公共座標を持たないため"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("map-compare --fit で（ビューアーでは ファイル > 地図を合わせる で）"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("系）が同じか確かめてください"), std::string::npos) << run.err;
}

TEST(CliMapCompare, SaysSoWhenSurveyAndMapShareNoGround) {
  testing::TempDir dir;
  const std::string far =
      testing::write_sima(dir, "far.SIM",
                          {"A00,", "A01,1,a,1000.000,1000.000,,", "A01,2,b,1000.000,1020.000,,",
                           "A01,3,c,1020.000,1020.000,,", "A99,", "D00,1,1-1,1,", "B01,1,a,",
                           "B01,2,b,", "B01,3,c,", "D99,"});
  const CliRun run = run_cli({"map-compare", far, kMap});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("重なりません。地図の座標系と測量の座標系（系）が同じか確かめてください"),
            std::string::npos)
      << run.err;
}

TEST(CliMapCommands, RefuseBadCommandLinesAndFiles) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"map-list", "--format", "csv", kMap}, 2, "map-list と map-compare は --format table か"},
      {{"map-list"}, 2, "no map file given"},
      {{"map-compare", kMap}, 2, "map-compare needs a SIMA file and a map file"},
      {{"map-compare", "--fail-on", "error", kSurvey, kMap},
       2,
       "map-compare takes --fail-on exceed"},
      {{"map-export", "-o", "x.SIM", kMap}, 2, "map-export の出力形式は"},
      {{"map-export", "--format", "sima", "-o", "-", kMap}, 2, "標準出力には書き出せません"},
      {{"map-list", kData + "/registry-survey.SIM"}, 1, "XML として読めません"},
      // The map commands but map-compare load no survey: a row or a name selects nothing.
      {{"map-list", "--rows", "1", kMap}, 2, "option --rows is not taken by this command"},
      {{"map-list", "--rows", "1-1", kMap}, 2, "option --rows is not taken by this command"},
      {{"map-export", "--format", "sima", "-o", "x.SIM", "--rows", "1,1", kMap},
       2,
       "option --rows is not taken by this command"},
      {{"map-export", "--format", "sima", "-o", "x.SIM", "--name", "1-1", kMap},
       2,
       "option --name is not taken by this command"},
  };
  for (const Case& c : cases) {
    const CliRun run = run_cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.front() << " " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(CliMapExport, WritesTheMapThroughTheSimaWriterAndTheGisExport) {
  testing::TempDir dir;
  const std::string sima = dir.file("map.SIM");
  const CliRun run = run_cli({"map-export", "--format", "sima", "-o", sima, kMap});
  ASSERT_EQ(run.status, 0) << run.err;
  // Read back as a survey: the courtyard walked as a keyhole keeps 1-1's area.
  const auto loaded = testing::load_path(sima);
  ASSERT_EQ(loaded->store->parcel_count, 3);
  EXPECT_EQ(loaded->outcome.rows[0].substr(loaded->outcome.rows[0].size() - 15), "    384.0000000");
  EXPECT_EQ(loaded->outcome.rows[1].substr(loaded->outcome.rows[1].size() - 15), "    400.0000000");

  const std::string gpkg = dir.file("map.gpkg");
  const CliRun gis = run_cli({"map-export", "--all", "--format", "gpkg", "-o", gpkg, kMap});
  ASSERT_EQ(gis.status, 0) << gis.err;
  const testing::ReadDataset read = testing::read_dataset(gpkg);
  ASSERT_TRUE(read.opened);
  EXPECT_EQ(read.in("parcels").size(), 4u);
  EXPECT_EQ(testing::epsg_of(read.srs.at("parcels")), 6677);  // JGD2011, 系 IX
  // The survey of the same lots exported beside it: every lot carries one label in both, so a
  // GIS joins the two tables on it (and the map's 地区外-1 keeps its own form).
  const std::string survey_gpkg = dir.file("survey.gpkg");
  const CliRun survey =
      run_cli({"gis-export", "--format", "gpkg", "-o", survey_gpkg, "--all", kSurvey});
  ASSERT_EQ(survey.status, 0) << survey.err;
  const testing::ReadDataset survey_read = testing::read_dataset(survey_gpkg);
  for (const char* lot : {"1-1", "1-2", "2"}) {
    EXPECT_TRUE(read.find("label", lot)) << lot;
    EXPECT_TRUE(survey_read.find("label", lot)) << lot;
  }
  EXPECT_TRUE(read.find("label", "地区外-1"));

  // A map in an arbitrary local system has no longitude and latitude.
  std::string text = testing::read_bytes(kMap);
  text.replace(text.find("公共座標9系"), std::string("公共座標9系").size(), "任意座標系");
  const std::string local = testing::write_bytes(dir, "local.xml", text);
  const CliRun geojson =
      run_cli({"map-export", "--format", "geojson", "-o", dir.file("a.geojson"), local});
  EXPECT_EQ(geojson.status, 1);
  EXPECT_NE(geojson.err.find("任意座標系のため経緯度に直せず"), std::string::npos) << geojson.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.geojson")));
}

// The map is the loaded input: no export replaces it, by its own name, through a link or as a
// file of a shapefile folder, --force or not. An existing output is kept without --force, as
// export keeps it.
TEST(CliMapExport, NeverReplacesTheMapAndKeepsAnExistingOutputWithoutForce) {
  const std::string good = testing::read_bytes(kMap);
  struct Case {
    const char* what;
    const char* format;
    // Makes the map and the output in dir: {map, output}.
    std::function<std::pair<std::string, std::string>(testing::TempDir&)> make;
    bool force;
    std::string message;
  };
  const auto map_in = [&](testing::TempDir& dir, const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    return testing::write_bytes(dir, name, good);
  };
  const Case cases[] = {
      {"the map itself", "sima",
       [&](testing::TempDir& d) {
         const std::string m = map_in(d, "map.xml");
         return std::pair{m, m};
       },
       true, "読み込んだ地図ファイルそのものです"},
      {"a link to the map", "gpkg",
       [&](testing::TempDir& d) {
         const std::string m = map_in(d, "map.xml");
         std::filesystem::create_symlink(m, d.file("link.gpkg"));
         return std::pair{m, d.file("link.gpkg")};
       },
       true, "読み込んだ地図ファイルそのものです"},
      {"the map in the shapefile folder", "shp",
       [&](testing::TempDir& d) {
         return std::pair{map_in(d, "shp/parcels.dbf"), d.file("shp")};
       },
       true, "読み込んだ地図ファイルそのものです"},
      {"another existing file", "sima",
       [&](testing::TempDir& d) {
         return std::pair{map_in(d, "map.xml"), testing::write_bytes(d, "old.SIM", "old")};
       },
       false, "既存ファイルです。上書きするには --force を指定してください"},
      {"another existing GeoPackage", "gpkg",
       [&](testing::TempDir& d) {
         return std::pair{map_in(d, "map.xml"), testing::write_bytes(d, "old.gpkg", "old")};
       },
       false, "既存ファイルです。上書きするには --force を指定してください"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const auto [map, output] = c.make(dir);
    std::vector<std::string> args = {"map-export", "--format", c.format, "-o", output, map};
    if (c.force) args.insert(args.begin() + 1, "--force");
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(testing::read_bytes(map), good);
    if (!c.force) {
      EXPECT_EQ(testing::read_bytes(output), "old");
    }
  }
  // With --force an earlier output of another name is replaced.
  testing::TempDir dir;
  const std::string old = testing::write_bytes(dir, "old.SIM", "old");
  EXPECT_EQ(run_cli({"map-export", "--force", "--format", "sima", "-o", old, kMap}).status, 0);
  EXPECT_NE(testing::read_bytes(old), "old");
}

// The map's texts are outside input: a line end or a comma in a 地番 or a 点番名 never starts a
// record of the SIMA file or a row of a table, and a character that CP932 cannot hold is named.
TEST(CliMapExport, TextsOfTheMapNeverBreakARecordOrARow) {
  testing::TempDir dir;
  std::string text = testing::read_bytes(kMap);
  const std::pair<std::string, std::string> changes[] = {
      {"<地番>1-1</地番>", "<地番>1,1</地番>"},
      {"<地番>1-2</地番>", "<地番>1\nA00,𠮷</地番>"},
      {"<点番名>101</点番名>", "<点番名>10,1</点番名>"},
      {"<形状 idref=\"F3\"/>", ""},  // 2 without a shape: a warning that names its 地番
      {"<地番>2</地番>", "<地番>2\nforged</地番>"},
  };
  for (const auto& [from, to] : changes) {
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
  }
  const std::string map = testing::write_bytes(dir, "map.xml", text);
  const std::string sima = dir.file("map.SIM");
  const CliRun run = run_cli({"map-export", "--format", "sima", "-o", sima, map});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* said : {"「𠮷」 は「?」に置き換えて", "制御文字 2 個は除いて",
                           "区切りの「,」3 個は全角の「，」にして"}) {
    EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
  }
  const auto loaded = testing::load_path(sima);
  ASSERT_EQ(loaded->store->parcel_count, 3);
  const std::string body = testing::read_bytes(sima);
  EXPECT_EQ(body.find("A00,?"), std::string::npos);
  const auto label = [&](int k) {
    return std::string(trim_blanks(loaded->store->parcel_label[SurveyStore::idx(k)]));
  };
  // The file holds the full-width comma (CP932 81 43), which the load keeps in half-width form.
  EXPECT_NE(body.find(",1\x81\x43"
                      "1,"),
            std::string::npos);
  EXPECT_EQ(label(1), "1,1");
  EXPECT_EQ(label(2), "1A00,?");
  // Each message is one line, and each row of a table one line.
  EXPECT_EQ(run.err.find("\nforged"), std::string::npos) << run.err;
  for (const char* format : {"table", "tsv"}) {
    const CliRun list = run_cli({"map-list", "--format", format, map});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.find("\nA00"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("\nforged"), std::string::npos) << list.out;
    EXPECT_EQ(list.err.find("\nforged"), std::string::npos) << list.err;
  }
}

// The registry's real files, when beside the working copy: the arbitrary system's parcels are
// shown, never judged.
TEST(CliMapCompare, RealMapsListEveryParcel) {
  const std::string real = std::string(KELVARA_SHARED_DIR) + "/realdata/46505-3411-102.xml";
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "the real map files are not here";
  const CliRun run = run_cli({"map-list", real});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("169 筆、面積計 140241.61 m²"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kelvara
