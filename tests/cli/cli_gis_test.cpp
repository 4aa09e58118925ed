/*
 * Tests the gis-export command end to end by running the command-line entry point on a fixture
 * SIMA file. The first test writes the same three-row selection as GeoPackage, shapefile, GeoJSON
 * and DXF, reads each output back and counts its parcel features. The second runs a table of bad
 * requests and checks the exit status, the start of the error message, and that nothing was
 * written to the temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/gis_export/ogr_read.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::run_cli;

// District fixture shared by both tests; every run passes it as the last argument.
const std::string kDistrict = std::string(KELVARA_TEST_DATA) + "/district-600.SIM";

TEST(CliGisExport, WritesEveryFormatOfTheSelection) {
  testing::TempDir dir;
  struct Case {
    std::vector<std::string> options;
    const char* path;
    std::size_t features;
  };
  // Rows 1 to 3 are three parcels; their boundary points and nothing else with --range 0.
  const Case cases[] = {
      {{"--format", "gpkg", "--zone", "9"}, "a.gpkg", 3},
      {{"--format", "shp", "--datum", "jgd2000", "--zone", "9"}, "shp", 3},
      {{"--format=geojson", "--zone=9"}, "a.geojson", 3},
      {{"--format", "dxf"}, "a.dxf", 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"gis-export", "--rows", "1-3",           "--range",
                                     "0",          "-o",     dir.file(c.path)};
    // Per-format options go after the fixed selection and output, so the SIMA path stays the final
    // positional argument.
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(kDistrict);
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.status, 0) << c.path << ": " << run.err;
    EXPECT_NE(run.err.find("画地 3 件"), std::string::npos) << run.err;
    const testing::ReadDataset read = testing::read_dataset(dir.file(c.path));
    ASSERT_TRUE(read.opened) << c.path;
    std::size_t parcels = 0;
    for (const auto& f : read.features) {
      // A feature counts if it has a label attribute or sits on layer PARCEL, so one test covers
      // attribute formats and the DXF layer alike; the bool adds 0 or 1.
      parcels += f.has("label") || f.at("Layer") == "PARCEL";
    }
    EXPECT_EQ(parcels, c.features) << c.path;
  }
  // The shapefile folder from the loop is read again because only that case passed --datum, so its
  // first layer's reference system shows the datum and zone were both applied.
  const testing::ReadDataset shp = testing::read_dataset(dir.file("shp"));
  EXPECT_EQ(testing::epsg_of(shp.srs.begin()->second), 2451);  // JGD2000, 系 IX
}

TEST(CliGisExport, RefusesBadRequestsWithoutWritingAnything) {
  testing::TempDir dir;
  const std::string out = dir.file("out.gpkg");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // the start of the first line on standard error
  };
  const Case cases[] = {
      {{"--format", "kml", "--all", "-o", out},
       2,
       "kelvara-cli: 出力形式は gpkg、shp、geojson、dxf のいずれかを指定してください"},
      {{"--all", "-o", out}, 2, "kelvara-cli: 出力形式は gpkg"},
      {{"--format", "gpkg", "--all"}, 2, "kelvara-cli: this command needs -o PATH"},
      {{"--format", "gpkg", "--zone", "20", "--all", "-o", out},
       2,
       "kelvara-cli: 平面直角座標系の系は 1 から 19 の数で指定してください"},
      {{"--format", "gpkg", "--zone", "IX", "--all", "-o", out}, 2, "kelvara-cli: 平面直角座標系"},
      {{"--format", "gpkg", "--zone", "9", "--datum", "tokyo", "--all", "-o", out},
       2,
       "kelvara-cli: 測地系は jgd2011 か jgd2000 を指定してください"},
      {{"--format", "gpkg", "--datum", "jgd2000", "--all", "-o", out},
       2,
       "kelvara-cli: --datum は --zone と一緒に指定してください"},
      {{"--format", "geojson", "--all", "-o", out}, 2, "kelvara-cli: GeoJSON は世界測地系の経緯度"},
      {{"--format", "gpkg", "--all", "-o", "-"}, 2, "kelvara-cli: gis-export は標準出力には"},
      {{"--format", "gpkg", "--force", "--all", "-o", out},
       2,
       "kelvara-cli: option --force is not taken by this command"},
      {{"--format", "gpkg", "-o", out}, 1, "対象地番をクリックしてください"},
      {{"--format", "gpkg", "--name", "no such lot", "-o", out},
       1,
       "対象地番をクリックしてください"},
      {{"--format", "gpkg", "--all", "-o", dir.file("missing/out.gpkg")},
       1,
       "ファイル「" + dir.file("missing/out.gpkg") +
           "」に書き込めませんでした（フォルダーが見つかりません）"},
      {{"--format", "dxf", "--all", "-o", dir.path().string()},
       1,
       "ファイル「" + dir.path().string() +
           "」に書き込めませんでした（同じ名前のフォルダーがあります）"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"gis-export"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(kDistrict);
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.status, c.status) << c.message;
    // Only the start of standard error is compared, so a message may add details after the
    // expected text.
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    // Holds for usage errors (status 2) and for failed writes (status 1) alike; the last case
    // names the folder itself as output, and it still holds no entry.
    EXPECT_TRUE(fs::is_empty(dir.path())) << c.message;
  }
}

}  // namespace
}  // namespace kelvara
