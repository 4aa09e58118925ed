#include "gis_export/gis_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <set>

#include "core/marks.h"
#include "core/messages.h"
#include "core/numeric.h"
#include "core/parcel_list.h"
#include "core/range_search.h"
#include "gis_export/plane_crs.h"
#include "platform/cp932.h"
#include "platform/text_file.h"
#include "sima_export/point_search.h"
#include "sima_export/sima_writer.h"
#include "tests/gis_export/ogr_read.h"
#include "tests/support/test_support.h"
#include "viewer/drawing_model.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;
using testing::ReadDataset;
using testing::ReadFeature;
using testing::TempDir;

// A small district. Parcel 12-3 is the rectangle 1-2-3-4, 20 m north by 30 m east, whose first
// corner, point 1, stands at X 100 (north), Y 200 (east): 600 m². Parcel 野田第４ is the
// triangle 2-5-3 beside it: 150 m². Parcel 空き has one boundary point and so no shape. Point 6
// lies 9 m south of point 1; point 8 is far from everything.
// clang-format off
const std::vector<std::string> kDistrict = {
    "A01,1,K1,100.000,200.000,", "A01,2,K2,100.000,230.000,", "A01,3,多角3,120.000,230.000,",
    "A01,4,ｾｲ-4,120.000,200.000,", "A01,5,野田5,110.000,245.000,", "A01,6,近い点,91.000,200.000,",
    "A01,7,遠い点,900.000,900.000,", "A01,8,遠い点2,900.000,950.000,",
    "D00,12,12-3,1,", "B01,1,K1,", "B01,2,K2,", "B01,3,多角3,", "B01,4,ｾｲ-4,",
    "D00,7,野田第４,1,", "B01,2,K2,", "B01,5,野田5,", "B01,3,多角3,",
    "D00,30,空き,1,", "B01,7,遠い点,",
};
// clang-format on

MainSettings range(const std::string& text, bool exclude_parcel_points = true) {
  MainSettings settings;
  settings.range_text = text;
  settings.exclude_parcel_points = exclude_parcel_points;
  return settings;
}

GisRequest request(GisFormat format, const std::string& path, std::optional<int> zone = 9,
                   Datum datum = Datum::kJgd2011) {
  return GisRequest{format, zone, datum, path};
}

std::unique_ptr<testing::Loaded> district() {
  auto data = testing::load_lines(kDistrict);
  data->list.select_all_parcels();
  return data;
}

// What a format's file is called in these tests, and how GDAL opens it.
struct FormatCase {
  GisFormat format;
  const char* name;
  bool projected;  // plane coordinates (areas can be measured on the file)
};
const FormatCase kGisFormats[] = {{GisFormat::kGeoPackage, "out.gpkg", true},
                                  {GisFormat::kShapefile, "out-shp", true},
                                  {GisFormat::kGeoJson, "out.geojson", false}};

// The parcel features and the point features, in file order (a GeoJSON file holds both in one
// collection).
void parcels_and_points(const ReadDataset& read, std::vector<const ReadFeature*>& parcels,
                        std::vector<const ReadFeature*>& points) {
  parcels.clear();
  points.clear();
  for (const ReadFeature& f : read.features) {
    (f.has("label") || f.layer == kParcelLayer ? parcels : points).push_back(&f);
  }
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GisExport, EveryGisFormatHoldsTheParcelsAndPointsWithTheirAttributes) {
  for (const FormatCase& c : kGisFormats) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto data = district();
    const GisOutcome outcome =
        export_gis(*data->store, data->list, range("0"), request(c.format, dir.file(c.name)));
    ASSERT_TRUE(outcome.written) << outcome.message;
    EXPECT_EQ(outcome.parcels, 3);
    EXPECT_EQ(outcome.points, 6);
    EXPECT_NE(outcome.message.find(dir.file(c.name)), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("画地 3 件と座標 6 点"), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("EPSG:6677"), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("境界点が 3 点に満たない画地 1 件"), std::string::npos);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{c.name});  // nothing else left

    const ReadDataset read = testing::read_dataset(dir.file(c.name));
    ASSERT_TRUE(read.opened);
    std::vector<const ReadFeature*> parcels;
    std::vector<const ReadFeature*> points;
    parcels_and_points(read, parcels, points);
    ASSERT_EQ(parcels.size(), 3u);
    ASSERT_EQ(points.size(), 6u);

    // Labels in the registry map's form (the list shows them full-width); the padding is gone.
    const ReadFeature* rect = read.find("label", "12-3");
    const ReadFeature* triangle = read.find("label", "野田第4");
    const ReadFeature* empty = read.find("label", "空き");
    ASSERT_TRUE(rect && triangle && empty);
    EXPECT_EQ(rect->at("regno"), "12");
    EXPECT_EQ(rect->at("area_text"), "600.0000000");
    EXPECT_DOUBLE_EQ(std::stod(rect->at("area_m2")), 600.0);
    EXPECT_EQ(rect->at("vertices"), "4");
    EXPECT_EQ(triangle->at("regno"), "7");
    EXPECT_EQ(triangle->at("area_text"), "150.0000000");
    EXPECT_EQ(triangle->at("vertices"), "3");
    EXPECT_EQ(empty->at("area_text"), "0.0000000");
    EXPECT_EQ(empty->at("vertices"), "1");
    EXPECT_EQ(empty->geometry, nullptr);
    for (const ReadFeature* p : points) EXPECT_FALSE(p->has("label"));

    std::set<std::string> numbers;
    for (const ReadFeature* p : points) numbers.insert(p->at("number"));
    EXPECT_EQ(numbers, (std::set<std::string>{"1", "2", "3", "4", "5", "7"}));
    ASSERT_TRUE(read.find("number", "4"));
    EXPECT_EQ(read.find("number", "4")->at("name"), "ｾｲ-4");
    EXPECT_EQ(read.find("number", "3")->at("name"), "多角3");

    if (c.projected) {
      ASSERT_TRUE(rect->geometry && triangle->geometry);
      EXPECT_NEAR(rect->geometry->toPolygon()->get_Area(), 600.0, 1e-9);
      EXPECT_NEAR(triangle->geometry->toPolygon()->get_Area(), 150.0, 1e-9);
      for (const auto& [layer, srs] : read.srs) EXPECT_EQ(testing::epsg_of(srs), 6677) << layer;
    } else {
      ASSERT_EQ(read.srs.size(), 1u);
      EXPECT_EQ(testing::epsg_of(read.srs.begin()->second), 4326);
    }
  }
}

TEST(GisExport, GeoPackageKeepsTheBoundaryOrder) {
  TempDir dir;
  auto data = district();
  ASSERT_TRUE(export_gis(*data->store, data->list, range("0"),
                         request(GisFormat::kGeoPackage, dir.file("a.gpkg")))
                  .written);
  const ReadDataset read = testing::read_dataset(dir.file("a.gpkg"));
  const ReadFeature* rect = read.find("label", "12-3");
  ASSERT_TRUE(rect && rect->geometry);
  const OGRLinearRing* ring = rect->geometry->toPolygon()->getExteriorRing();
  ASSERT_EQ(ring->getNumPoints(), 5);  // 1, 2, 3, 4 and 1 again
  const std::pair<double, double> expected[] = {
      {200, 100}, {230, 100}, {230, 120}, {200, 120}, {200, 100}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ring->getX(i), expected[i].first) << i;
    EXPECT_EQ(ring->getY(i), expected[i].second) << i;
  }
}

// Point 1 has X 100 (north) and Y 200 (east): every file puts the easting first.
TEST(GisExport, EveryFormatPutsTheEastingFirst) {
  const auto lon_lat = plane_to_lon_lat(9, Datum::kJgd2011, 100, 200);
  ASSERT_TRUE(lon_lat);
  struct Case {
    GisFormat format;
    const char* name;
    double x, y, tolerance;
  };
  const Case cases[] = {
      {GisFormat::kGeoPackage, "p.gpkg", 200, 100, 0},
      {GisFormat::kShapefile, "p-shp", 200, 100, 0},
      {GisFormat::kDxf, "p.dxf", 200, 100, 0},
      // Nine decimals of a degree in the file.
      {GisFormat::kGeoJson, "p.geojson", lon_lat->x, lon_lat->y, 1e-9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto data = district();
    ASSERT_TRUE(
        export_gis(*data->store, data->list, range("0"), request(c.format, dir.file(c.name)))
            .written);
    const ReadDataset read = testing::read_dataset(dir.file(c.name));
    // Point 1's position; in the drawing, every point's.
    std::vector<const OGRPoint*> positions;
    for (const ReadFeature& f : read.features) {
      if ((f.at("number") == "1" || f.at("Layer") == "POINT") && f.geometry) {
        positions.push_back(f.geometry->toPoint());
      }
    }
    ASSERT_FALSE(positions.empty());
    const auto at = [&](double x, double y) {
      return std::any_of(positions.begin(), positions.end(), [&](const OGRPoint* p) {
        return std::fabs(p->getX() - x) <= c.tolerance && std::fabs(p->getY() - y) <= c.tolerance;
      });
    };
    EXPECT_TRUE(at(c.x, c.y));
    if (c.format != GisFormat::kGeoJson) {
      EXPECT_FALSE(at(100, 200));
    }
  }
  // Easting first means longitude from Y: 200 m east moves the point further than 100 m north.
  EXPECT_GT(lon_lat->x - (139 + 50.0 / 60), 2 * (lon_lat->y - 36));
}

TEST(PlaneCrs, ZoneOriginsAreWhereTheSystemsPutThem) {
  struct Case {
    int zone;
    Datum datum;
    double lon, lat;
    int epsg;
  };
  const Case cases[] = {
      {9, Datum::kJgd2011, 139 + 50.0 / 60, 36, 6677},
      {9, Datum::kJgd2000, 139 + 50.0 / 60, 36, 2451},
      {1, Datum::kJgd2011, 129.5, 33, 6669},
      {1, Datum::kJgd2000, 129.5, 33, 2443},
      {19, Datum::kJgd2011, 154, 26, 6687},
      {19, Datum::kJgd2000, 154, 26, 2461},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.epsg);
    EXPECT_EQ(plane_epsg(c.zone, c.datum), c.epsg);
    const auto origin = plane_to_lon_lat(c.zone, c.datum, 0, 0);
    ASSERT_TRUE(origin);
    EXPECT_NEAR(origin->x, c.lon, 1e-9);
    EXPECT_NEAR(origin->y, c.lat, 1e-9);
  }
}

// The points of the coordinates-in-range report for the same selection and settings: its
// marks after the search.
std::set<std::string> report_points(const SurveyStore& store, const ListSelection& list,
                                    const MainSettings& settings) {
  PointMarks marks(store, list);
  find_points_in_range(store, marks, RangePolicy::kEveryNearPoint,
                       leading_number(settings.range_text), settings.exclude_parcel_points);
  std::set<std::string> points;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (marks.is_output_point(p)) points.insert(std::to_string(p));
  }
  return points;
}

std::set<std::string> written_points(const std::string& path) {
  std::set<std::string> written;
  const ReadDataset read = testing::read_dataset(path);
  for (const ReadFeature* p : read.in(kPointLayer)) {
    written.insert(p->at("number"));
  }
  return written;
}

// A data set made otherwise than by a load (a fit that moves the points, a division) may hold a
// coordinate that no load takes back. Every writer refuses the same ones with one message naming
// the point (a SIMA file would read back without it); a coordinate the load takes is written.
TEST(GisExport, EveryWriterRefusesTheCoordinatesNoLoadTakesBack) {
  const std::string refusal = "点 3（多角3）の座標が数として扱えない値のため、書き出せません。";
  const struct {
    double east;
    bool refused;
  } cases[] = {{1e39, true},
               {-std::numeric_limits<double>::infinity(), true},
               {std::numeric_limits<double>::quiet_NaN(), true},
               {1e30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.east);
    auto data = district();
    data->store->pt_y[3] = c.east;
    const SimaFileText sima = sima_file_text(*data->store, data->list, range("0"));
    for (const GisFormat format : {GisFormat::kGeoPackage, GisFormat::kDxf}) {
      TempDir dir;
      const GisOutcome gis =
          export_gis(*data->store, data->list, range("0"), request(format, dir.file("z.out")));
      EXPECT_EQ(gis.written, !c.refused);
      if (c.refused) {
        EXPECT_EQ(gis.message, refusal);
      }
    }
    if (c.refused) {
      EXPECT_EQ(sima.error, refusal);
      EXPECT_TRUE(sima.text.empty());
    } else {
      EXPECT_FALSE(sima.error);
      EXPECT_NE(sima.text.find("A01,3,多角3,120.000,1000000000000000019884624838656.000,"),
                std::string::npos)
          << sima.text;
    }
  }
}

// The points layer holds exactly the points the coordinates-in-range report lists for the same
// selection and settings: every point nearer than the range, also where the SIMA export's walk
// of the X index passes over one (points crowded into few index values).
TEST(GisExport, PointsAreThoseTheCoordinatesInRangeReportLists) {
  struct Case {
    std::vector<int> rows;
    MainSettings settings;
  };
  const Case cases[] = {
      {{0, 1, 2}, range("0")}, {{0, 1, 2}, range("10")},  {{0, 1, 2}, range("10", false)},
      {{0}, range("50")},      {{0}, range("50", false)}, {{2}, range("2000", false)},
  };
  for (const Case& c : cases) {
    auto data = testing::load_lines(kDistrict);
    for (int r : c.rows) data->list.selected[static_cast<std::size_t>(r)] = true;
    SCOPED_TRACE(c.settings.range_text + (c.settings.exclude_parcel_points ? "" : " +parcels") +
                 " rows " + std::to_string(c.rows.size()));
    const std::set<std::string> expected = report_points(*data->store, data->list, c.settings);
    const std::vector<std::int32_t> loaded = data->store->pt_state;
    TempDir dir;
    ASSERT_TRUE(export_gis(*data->store, data->list, c.settings,
                           request(GisFormat::kGeoPackage, dir.file("p.gpkg")))
                    .written);
    EXPECT_EQ(written_points(dir.file("p.gpkg")), expected);
    EXPECT_EQ(data->store->pt_state, loaded);  // the survey only read
  }

  std::mt19937 rng(20261214);
  int walk_differs = 0;
  for (int district = 0; district < 3; ++district) {
    auto data = testing::load_lines(testing::crowded_district(rng, 2500, 60, 60));
    for (int r = 0; r < 60; r += 7) data->select_rows({r});
    for (const char* text : {"0.031", "0.25", "2.5"}) {
      SCOPED_TRACE("crowded district " + std::to_string(district) + ", range " + text);
      const MainSettings settings = range(text, district % 2 == 0);
      const std::set<std::string> expected = report_points(*data->store, data->list, settings);
      // The SIMA export's walk, for comparison.
      const PointMarks export_points = export_marks(*data->store, data->list, settings);
      std::size_t walked = 0;
      for (std::int32_t p = 1; p <= data->store->max_point_no; ++p) {
        walked += export_points.is_output_point(p) ? 1u : 0u;
      }
      walk_differs += walked != expected.size() ? 1 : 0;
      TempDir dir;
      ASSERT_TRUE(export_gis(*data->store, data->list, settings,
                             request(GisFormat::kGeoPackage, dir.file("p.gpkg")))
                      .written);
      EXPECT_EQ(written_points(dir.file("p.gpkg")), expected);
    }
  }
  // The crowded districts do show the difference.
  EXPECT_GT(walk_differs, 0);
}

// Asked for every point (the viewer's export of what it shows), the points layer also holds
// the points that no parcel uses and that lie beyond any range (6, 8), with range 0.
TEST(GisExport, EveryPointWhenAsked) {
  auto data = testing::load_lines(kDistrict);
  data->select_rows({0});
  TempDir dir;
  GisRequest every = request(GisFormat::kGeoPackage, dir.file("every.gpkg"));
  every.every_point = true;
  const GisOutcome outcome = export_gis(*data->store, data->list, range("0"), every);
  ASSERT_TRUE(outcome.written) << outcome.message;
  EXPECT_EQ(outcome.parcels, 1);
  EXPECT_EQ(outcome.points, 8);
  const testing::ReadDataset read = testing::read_dataset(every.path);
  std::set<std::string> written;
  for (const ReadFeature* p : read.in(kPointLayer)) {
    written.insert(p->at("number"));
  }
  EXPECT_EQ(written, (std::set<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

TEST(GisExport, WithoutAZoneThePlaneCoordinatesCarryNoSystem) {
  TempDir dir;
  auto data = district();
  const GisOutcome gpkg = export_gis(*data->store, data->list, range("0"),
                                     request(GisFormat::kGeoPackage, dir.file("a.gpkg"), {}));
  ASSERT_TRUE(gpkg.written) << gpkg.message;
  EXPECT_NE(gpkg.message.find("系の指定がないため、座標系は付けていません"), std::string::npos);
  // The GeoPackage's system for coordinates in an unknown plane, not degrees.
  const ReadDataset read = testing::read_dataset(dir.file("a.gpkg"));
  for (const auto& [layer, srs] : read.srs) {
    ASSERT_TRUE(srs) << layer;
    EXPECT_TRUE(srs->IsLocal()) << layer;
    EXPECT_FALSE(srs->IsGeographic()) << layer;
  }

  const GisOutcome shp = export_gis(*data->store, data->list, range("0"),
                                    request(GisFormat::kShapefile, dir.file("s"), {}));
  ASSERT_TRUE(shp.written) << shp.message;
  EXPECT_NE(shp.message.find("座標系は付けていません"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "s" / "parcels.prj"));
  EXPECT_TRUE(fs::exists(dir.path() / "s" / "parcels.shp"));

  const GisOutcome dxf = export_gis(*data->store, data->list, range("0"),
                                    request(GisFormat::kDxf, dir.file("a.dxf"), {}));
  ASSERT_TRUE(dxf.written) << dxf.message;
  EXPECT_NE(dxf.message.find("座標系は付いていません"), std::string::npos);

  const GisOutcome json = export_gis(*data->store, data->list, range("0"),
                                     request(GisFormat::kGeoJson, dir.file("a.geojson"), {}));
  EXPECT_FALSE(json.written);
  EXPECT_NE(json.message.find("系（1 から 19）を指定してください"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "a.geojson"));
}

TEST(GisExport, ShapefileTextIsCp932AndLongNamesAreNotCutSilently) {
  // Point 1 gets a name of 120 kanji (240 bytes, which fits a field) and point 2 one of 200
  // (400 bytes, which does not).
  std::vector<std::string> lines = kDistrict;
  std::string long_name;
  std::string too_long;
  for (int i = 0; i < 120; ++i) long_name += "境";
  for (int i = 0; i < 200; ++i) too_long += "界";
  lines[0] = "A01,1," + long_name + ",100.000,200.000,";
  lines[1] = "A01,2," + too_long + ",100.000,230.000,";
  auto data = testing::load_lines(lines);
  data->list.select_all_parcels();
  TempDir dir;
  const GisOutcome outcome = export_gis(*data->store, data->list, range("0"),
                                        request(GisFormat::kShapefile, dir.file("shp")));
  ASSERT_TRUE(outcome.written) << outcome.message;
  EXPECT_NE(outcome.message.find("上限（254 バイト）を超える文字列 1 件"), std::string::npos)
      << outcome.message;
  EXPECT_NE(outcome.message.find("CP932"), std::string::npos);
  EXPECT_EQ(testing::read_bytes(dir.file("shp/points.cpg")), "CP932");
  EXPECT_EQ(testing::read_bytes(dir.file("shp/parcels.cpg")), "CP932");
  // The table holds the label's Shift_JIS bytes.
  EXPECT_NE(testing::read_bytes(dir.file("shp/parcels.dbf")).find(encode_cp932("野田第4").bytes),
            std::string::npos);

  const ReadDataset read = testing::read_dataset(dir.file("shp"));
  ASSERT_TRUE(read.find("number", "1") && read.find("number", "2"));
  EXPECT_EQ(read.find("number", "1")->at("name"), long_name);
  EXPECT_EQ(read.find("number", "2")->at("name"), too_long.substr(0, 127 * 3));  // 254 bytes
}

// A lot label in the drawing stands where the plot viewer writes it: one rule for both.
TEST(GisExport, DxfLotLabelsStandWhereTheViewerShowsThem) {
  TempDir dir;
  auto data = testing::load_path(testing::field_district_path());
  data->list.select_all_parcels();
  const GisOutcome outcome = export_gis(*data->store, data->list, range("0"),
                                        request(GisFormat::kDxf, dir.file("field.dxf")));
  ASSERT_TRUE(outcome.written) << outcome.message;
  // Each label: "TEXT", layer LOT_LABEL, then the easting (10) and the northing (20).
  const std::string bytes = testing::read_bytes(dir.file("field.dxf"));
  const std::string head = "  0\r\nTEXT\r\n  8\r\nLOT_LABEL\r\n 10\r\n";
  std::vector<std::pair<double, double>> labels;  // (easting, northing)
  for (std::size_t at = bytes.find(head); at != std::string::npos; at = bytes.find(head, at + 1)) {
    const std::size_t east = at + head.size();
    const std::size_t north = bytes.find(" 20\r\n", east) + 5;
    labels.emplace_back(std::stod(bytes.substr(east, 20)), std::stod(bytes.substr(north, 20)));
  }
  const viewer::DrawingModel model = viewer::build_drawing_model(*data->store, "field", {});
  std::size_t shown = 0;
  for (const viewer::ParcelShape& parcel : model.parcels) {
    if (!parcel.drawable || parcel.distinct_points < 3 || parcel.label.empty()) continue;
    ++shown;
    const auto same = [&](const std::pair<double, double>& l) {
      return std::fabs(l.first - parcel.label_at.east) < 1e-5 &&
             std::fabs(l.second - parcel.label_at.north) < 1e-5;
    };
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), same))
        << parcel.label << " " << parcel.label_at.east << " " << parcel.label_at.north;
  }
  EXPECT_EQ(labels.size(), shown);
  EXPECT_GT(shown, 3u);
}

TEST(GisExport, DxfIsAShiftJisDrawingOfClosedParcelsWithLabels) {
  TempDir dir;
  auto data = district();
  const GisOutcome outcome =
      export_gis(*data->store, data->list, range("0"), request(GisFormat::kDxf, dir.file("a.dxf")));
  ASSERT_TRUE(outcome.written) << outcome.message;
  EXPECT_NE(outcome.message.find("Shift_JIS"), std::string::npos);
  EXPECT_NE(outcome.message.find("DXF には座標系を記録できない"), std::string::npos);

  const std::string bytes = testing::read_bytes(dir.file("a.dxf"));
  EXPECT_NE(bytes.find("$ACADVER\r\n  1\r\nAC1009\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("$DWGCODEPAGE\r\n  3\r\nANSI_932\r\n"), std::string::npos);
  for (const char* label : {"12-3", "野田第4", "多角3", "ｾｲ-4"}) {
    EXPECT_NE(bytes.find("  1\r\n" + encode_cp932(label).bytes + "\r\n"), std::string::npos)
        << label;
  }

  // GDAL's DXF reader decodes the text by the header's code page.
  const ReadDataset read = testing::read_dataset(dir.file("a.dxf"));
  ASSERT_TRUE(read.opened);
  std::map<std::string, int> per_layer;
  std::set<std::string> texts;
  for (const ReadFeature& f : read.features) {
    ++per_layer[f.at("Layer")];
    if (f.has("Text")) texts.insert(f.at("Text"));
  }
  EXPECT_EQ(per_layer, (std::map<std::string, int>{
                           {"PARCEL", 2}, {"LOT_LABEL", 2}, {"POINT", 6}, {"POINT_NAME", 6}}));
  EXPECT_TRUE(texts.count("12-3") && texts.count("野田第4") && texts.count("遠い点"));
  for (const ReadFeature& f : read.features) {
    if (f.at("Layer") != "PARCEL") continue;
    ASSERT_TRUE(f.geometry);
    const auto* line = dynamic_cast<const OGRCurve*>(f.geometry.get());
    ASSERT_NE(line, nullptr) << f.geometry->getGeometryName();
    EXPECT_TRUE(line->get_IsClosed());
    OGRPoint first;
    line->StartPoint(&first);
    // Parcel 12-3 starts at point 1, parcel 野田第４ at point 2 (X 100, Y 230).
    EXPECT_EQ(first.getY(), 100);
    EXPECT_TRUE(first.getX() == 200 || first.getX() == 230) << first.getX();
  }
}

TEST(GisExport, PercentSignsAndOverlongTextsInADrawing) {
  std::vector<std::string> lines = kDistrict;
  std::string too_long;
  for (int i = 0; i < 130; ++i) too_long += "界";  // 260 bytes
  lines[0] = "A01,1,50%%D,100.000,200.000,";
  lines[1] = "A01,2," + too_long + ",100.000,230.000,";
  auto data = testing::load_lines(lines);
  data->list.select_all_parcels();
  TempDir dir;
  const GisOutcome outcome =
      export_gis(*data->store, data->list, range("0"), request(GisFormat::kDxf, dir.file("a.dxf")));
  ASSERT_TRUE(outcome.written);
  EXPECT_NE(outcome.message.find("上限（255 バイト）を超える文字列 1 件"), std::string::npos)
      << outcome.message;
  const std::string text = decode_cp932(testing::read_bytes(dir.file("a.dxf"))).text;
  EXPECT_NE(text.find("\r\n50%%%%%%D\r\n"), std::string::npos);
  std::string kept;
  for (int i = 0; i < 127; ++i) kept += "界";
  EXPECT_NE(text.find("\r\n" + kept + "\r\n"), std::string::npos);
}

// Control characters (here a NUL and an escape in a lot label, a tab in a point name) go from
// every text of every format: a drawing with a raw NUL is read only up to it. A character that
// code page 932 cannot hold is '?' in the shapefile table and the drawing alike, and the
// outcome and its message name it.
TEST(GisExport, ControlCharactersGoAndCharactersOutsideCp932AreNamed) {
  auto data = district();
  SurveyStore& store = *data->store;
  for (std::int32_t k = 1; k <= store.parcel_count; ++k) {
    std::string& label = store.parcel_label[SurveyStore::idx(k)];
    if (trim_blanks(label) == "12-3") label = std::string("１２") + '\0' + "－\x1b３\U00020BB7";
  }
  store.pt_name[SurveyStore::idx(6)] = "近い\t点\U0001F600";
  const std::string label = "12-3";
  const FormatCase dxf{GisFormat::kDxf, "out.dxf", true};
  for (const FormatCase& c : {kGisFormats[0], kGisFormats[1], kGisFormats[2], dxf}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const GisOutcome outcome =
        export_gis(store, data->list, range("10"), request(c.format, dir.file(c.name)));
    ASSERT_TRUE(outcome.written) << outcome.message;
    EXPECT_NE(outcome.message.find("制御文字 3 個"), std::string::npos) << outcome.message;
    const ReadDataset read = testing::read_dataset(dir.file(c.name));
    const bool cp932 = c.format == GisFormat::kShapefile || c.format == GisFormat::kDxf;
    const std::string field = c.format == GisFormat::kDxf ? "Text" : "label";
    const std::string name_field = c.format == GisFormat::kDxf ? "Text" : "name";
    if (cp932) {
      EXPECT_EQ(outcome.not_in_cp932, (std::vector<std::string>{"\U00020BB7", "\U0001F600"}));
      EXPECT_NE(outcome.message.find("「\U00020BB7」「\U0001F600」"), std::string::npos)
          << outcome.message;
      EXPECT_TRUE(read.find(field, label + "?")) << c.name;
      EXPECT_TRUE(read.find(name_field, "近い点?")) << c.name;
    } else {
      EXPECT_TRUE(outcome.not_in_cp932.empty());
      EXPECT_TRUE(read.find(field, label + "\U00020BB7")) << c.name;
      EXPECT_TRUE(read.find(name_field, "近い点\U0001F600")) << c.name;
    }
    if (c.format == GisFormat::kDxf) {
      // Every entity is read: 2 parcels, 2 labels, 7 points and their 7 names.
      EXPECT_EQ(read.features.size(), 18u);
      const std::string bytes = testing::read_bytes(dir.file(c.name));
      for (const char b : bytes) {
        EXPECT_TRUE(static_cast<unsigned char>(b) >= 0x20 || b == '\r' || b == '\n')
            << static_cast<int>(b);
      }
    }
  }
}

// The real survey's keyhole parcel (and the fixture's copy of it) walks out to its inner ring
// and back along one edge: written as an outer ring with a hole, which GIS programs take for a
// valid polygon, enclosing the list's area.
TEST(GisExport, AKeyholeParcelIsAValidPolygonWithAHole) {
  std::vector<std::string> files = {std::string(KELVARA_TEST_DATA) + "/field-district.SIM"};
  if (testing::realdata_present()) files.push_back(testing::realdata_path());
  for (const std::string& file : files) {
    auto data = testing::load_path(file);
    ASSERT_EQ(data->outcome.status, LoadStatus::kLoaded) << file;
    data->list.select_all_parcels();
    const SurveyStore& store = *data->store;
    for (const FormatCase& c : kGisFormats) {
      SCOPED_TRACE(file + " " + c.name);
      TempDir dir;
      ASSERT_TRUE(
          export_gis(*data->store, data->list, range("0"), request(c.format, dir.file(c.name), 1))
              .written);
      const ReadDataset read = testing::read_dataset(dir.file(c.name));
      int with_hole = 0;
      for (const ReadFeature& f : read.features) {
        if (!f.has("label") || !f.geometry) continue;
        EXPECT_TRUE(f.geometry->IsValid()) << f.at("label");
        const OGRPolygon* polygon = f.geometry->toPolygon();
        with_hole += polygon->getNumInteriorRings() > 0 ? 1 : 0;
        if (c.projected) {
          EXPECT_NEAR(polygon->get_Area(), std::stod(f.at("area_m2")), 0.001) << f.at("label");
        }
      }
      EXPECT_GE(with_hole, 1);
      (void)store;
    }
  }
}

// The same form, small and far from the origin as the outer districts of a plane system lie
// (X -289 km, Y -240 km): a square lot of 2 m with a hole of 0.8 m walked the other way round,
// joined to it by the edge 5-6. The area the repaired polygon is checked against must keep
// its millimetres at such coordinates, or the keyhole is written as walked, an invalid polygon.
TEST(GisExport, ASmallKeyholeFarFromTheOriginIsAValidPolygonWithAHole) {
  // clang-format off
  const std::vector<std::string> lines = {
      "A01,1,k1,-289286.691,-239842.871,", "A01,2,k2,-289286.691,-239840.871,",
      "A01,3,k3,-289284.691,-239840.871,", "A01,4,k4,-289284.691,-239842.871,",
      "A01,5,k5,-289285.291,-239842.871,", "A01,6,k6,-289285.291,-239842.271,",
      "A01,7,k7,-289286.091,-239842.271,", "A01,8,k8,-289286.091,-239841.471,",
      "A01,9,k9,-289285.291,-239841.471,",
      "D00,1,穴あき,1,", "B01,1,", "B01,2,", "B01,3,", "B01,4,", "B01,5,", "B01,6,", "B01,9,",
      "B01,8,", "B01,7,", "B01,6,", "B01,5,"};
  // clang-format on
  auto data = testing::load_lines(lines);
  ASSERT_EQ(data->outcome.status, LoadStatus::kLoaded);
  data->list.select_all_parcels();
  TempDir dir;
  const std::string gpkg = dir.file("far.gpkg");
  ASSERT_TRUE(
      export_gis(*data->store, data->list, range("0"), request(GisFormat::kGeoPackage, gpkg, 1))
          .written);
  const ReadDataset read = testing::read_dataset(gpkg);
  std::vector<const ReadFeature*> parcels;
  std::vector<const ReadFeature*> points;
  parcels_and_points(read, parcels, points);
  ASSERT_EQ(parcels.size(), 1u);
  ASSERT_TRUE(parcels[0]->geometry);
  EXPECT_TRUE(parcels[0]->geometry->IsValid());
  const OGRPolygon* polygon = parcels[0]->geometry->toPolygon();
  EXPECT_EQ(polygon->getNumInteriorRings(), 1);
  EXPECT_NEAR(polygon->get_Area(), 3.36, 1e-6);
}

// A point listed twice in a row is one corner, as for the plot and the checks: the triangle
// 1-2-2-3 keeps its three corners, and the walk 1-2-2 of two places encloses nothing and goes
// without a shape, not as a polygon of no area.
TEST(GisExport, APointRepeatedInARowIsOneCornerAndTwoPlacesMakeNoShape) {
  const std::vector<std::string> lines = {
      "A01,1,a,0,0,", "A01,2,b,0,10,", "A01,3,c,10,0,", "D00,1,三角,1,", "B01,1,", "B01,2,",
      "B01,2,",       "B01,3,",        "D00,2,線,1,",   "B01,1,",        "B01,2,", "B01,2,"};
  for (const GisFormat format : {GisFormat::kGeoPackage, GisFormat::kDxf}) {
    auto data = testing::load_lines(lines);
    data->list.select_all_parcels();
    TempDir dir;
    const std::string path = dir.file(format == GisFormat::kDxf ? "r.dxf" : "r.gpkg");
    const GisOutcome outcome =
        export_gis(*data->store, data->list, range("0"), request(format, path));
    ASSERT_TRUE(outcome.written) << outcome.message;
    EXPECT_NE(outcome.message.find("境界点が 3 点に満たない画地 1 件"), std::string::npos)
        << outcome.message;
    const ReadDataset read = testing::read_dataset(path);
    std::vector<int> corners;  // of each parcel shape written, with the closing repeat
    for (const ReadFeature& f : read.features) {
      if (format == GisFormat::kDxf && f.at("Layer") != "PARCEL") continue;
      if (format != GisFormat::kDxf && !f.has("label")) continue;
      if (!f.geometry) {
        corners.push_back(0);
      } else if (wkbFlatten(f.geometry->getGeometryType()) == wkbPolygon) {
        corners.push_back(f.geometry->toPolygon()->getExteriorRing()->getNumPoints());
      } else {
        corners.push_back(f.geometry->toLineString()->getNumPoints());
      }
    }
    const std::vector<int> expected =
        format == GisFormat::kDxf ? std::vector<int>{4} : std::vector<int>{4, 0};
    EXPECT_EQ(corners, expected);
  }
}

TEST(GisExport, RefusesBadRequestsAndLeavesNothingBehind) {
  EXPECT_EQ(gis_format_named("gpkg"), GisFormat::kGeoPackage);
  EXPECT_EQ(gis_format_named("dxf"), GisFormat::kDxf);
  EXPECT_FALSE(gis_format_named("kml"));
  EXPECT_FALSE(gis_format_named("GPKG"));
  EXPECT_EQ(datum_named("jgd2000"), Datum::kJgd2000);
  EXPECT_FALSE(datum_named("tokyo"));
  EXPECT_EQ(zone_named("19"), 19);
  for (const char* bad : {"0", "20", "-1", "9a", "", "IX", "1.5"})
    EXPECT_FALSE(zone_named(bad)) << bad;

  TempDir dir;
  auto data = district();
  struct Case {
    GisRequest request;
    std::string message;  // a part of it
  };
  fs::create_directory(dir.path() / "a-folder");
  const Case cases[] = {
      {request(GisFormat::kGeoPackage, dir.file("z.gpkg"), 20), "1 から 19"},
      {request(GisFormat::kGeoPackage, dir.file("missing/z.gpkg")), "フォルダーが見つかりません"},
      {request(GisFormat::kShapefile, dir.file("missing/z")), "フォルダーが見つかりません"},
      {request(GisFormat::kDxf, dir.file("missing/z.dxf")), "フォルダーが見つかりません"},
      {request(GisFormat::kGeoPackage, dir.file("a-folder")), "同じ名前のフォルダーがあります"},
      {request(GisFormat::kGeoJson, "/sys/kelvara-gis-test.geojson"), "権限がありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.path);
    const GisOutcome outcome = export_gis(*data->store, data->list, range("0"), c.request);
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
  }
  EXPECT_FALSE(fs::exists("/sys/kelvara-gis-test.geojson"));

  // A coordinate beyond any number (the file says 1e400) is reported by the load and the point
  // is not loaded: no export writes "inf" for it.
  std::vector<std::string> lines = kDistrict;
  lines[2] = "A01,3,多角3,1e400,230.000,";
  auto huge = testing::load_lines(lines);
  ASSERT_FALSE(huge->messages.shown.empty());
  EXPECT_NE(huge->messages.shown.front().find("座標値が扱える範囲"), std::string::npos);
  huge->list.select_all_parcels();
  TempDir other;
  const GisOutcome dxf = export_gis(*huge->store, huge->list, range("0"),
                                    request(GisFormat::kDxf, other.file("z.dxf")));
  EXPECT_TRUE(dxf.written) << dxf.message;
  EXPECT_EQ(testing::read_bytes(other.file("z.dxf")).find("inf"), std::string::npos);

  data->list.clear_parcels();
  const GisOutcome none = export_gis(*data->store, data->list, range("0"),
                                     request(GisFormat::kGeoPackage, dir.file("z.gpkg")));
  EXPECT_FALSE(none.written);
  EXPECT_EQ(none.message, msg::kSelectParcel);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a-folder"});
  EXPECT_TRUE(fs::is_empty(dir.path() / "a-folder"));
}

TEST(GisExport, AnExistingExportIsReplacedWholeOrNotAtAll) {
  TempDir dir;
  auto data = district();
  const std::string gpkg = testing::write_bytes(dir, "old.gpkg", "the old file");
  fs::permissions(gpkg, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // The flush before the move into place fails: the old file stays as it was.
  const GisOutcome failed = [&] {
    const testing::WriteFault full_disk(ENOSPC);
    return export_gis(*data->store, data->list, range("0"), request(GisFormat::kGeoPackage, gpkg));
  }();
  EXPECT_FALSE(failed.written);
  EXPECT_NE(failed.message.find("ディスクの空き容量が足りません"), std::string::npos);
  EXPECT_EQ(testing::read_bytes(gpkg), "the old file");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"old.gpkg"});

  ASSERT_TRUE(
      export_gis(*data->store, data->list, range("0"), request(GisFormat::kGeoPackage, gpkg))
          .written);
  EXPECT_EQ(testing::read_dataset(gpkg).features.size(), 9u);
  EXPECT_EQ(fs::status(gpkg).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A shapefile folder of ours is replaced; one with any other file in it is left alone, and so
  // is a file where the folder should be.
  const std::string shp = dir.file("shp");
  ASSERT_TRUE(
      export_gis(*data->store, data->list, range("0"), request(GisFormat::kShapefile, shp, 9))
          .written);
  ASSERT_TRUE(
      export_gis(*data->store, data->list, range("0"), request(GisFormat::kShapefile, shp, {}))
          .written);
  EXPECT_FALSE(fs::exists(dir.path() / "shp" / "parcels.prj"));  // the new set, whole
  EXPECT_TRUE(fs::exists(dir.path() / "shp" / "parcels.dbf"));
  testing::write_bytes(dir, "shp/notes.txt", "the surveyor's notes");
  const GisOutcome foreign =
      export_gis(*data->store, data->list, range("0"), request(GisFormat::kShapefile, shp, 9));
  EXPECT_FALSE(foreign.written);
  EXPECT_NE(foreign.message.find("書き出し以外のファイルがあります"), std::string::npos);
  EXPECT_EQ(testing::read_bytes(dir.file("shp/notes.txt")), "the surveyor's notes");
  EXPECT_FALSE(fs::exists(dir.path() / "shp" / "parcels.prj"));
  const GisOutcome onto_file =
      export_gis(*data->store, data->list, range("0"), request(GisFormat::kShapefile, gpkg, 9));
  EXPECT_FALSE(onto_file.written);
  EXPECT_NE(onto_file.message.find("同じ名前のファイルがあります"), std::string::npos);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"old.gpkg", "shp"}));
}

// The survey files: the real one beside the project (when present) and the project's own.
TEST(GisExport, SurveyFilesReadBackWithTheListsAreas) {
  const std::string real = testing::realdata_path();
  std::vector<std::string> files = {std::string(KELVARA_TEST_DATA) + "/district-600.SIM"};
  if (fs::exists(real)) {
    files.push_back(real);
  } else {
    std::cout << "[ SKIPPED  ] " << real << " is absent; only the project's fixture is checked\n";
  }
  for (const std::string& file : files) {
    auto data = testing::load_path(file);
    ASSERT_EQ(data->outcome.status, LoadStatus::kLoaded) << file;
    data->list.select_all_parcels();
    const SurveyStore& store = *data->store;
    std::set<std::int32_t> boundary;
    for (std::int32_t v = 1; v < store.vertex_next; ++v)
      boundary.insert(store.vertex_pt[SurveyStore::idx(v)]);
    for (const FormatCase& c : kGisFormats) {
      SCOPED_TRACE(file + " " + c.name);
      TempDir dir;
      const GisOutcome outcome =
          export_gis(*data->store, data->list, range("0"), request(c.format, dir.file(c.name), 1));
      ASSERT_TRUE(outcome.written) << outcome.message;
      const ReadDataset read = testing::read_dataset(dir.file(c.name));
      std::vector<const ReadFeature*> parcels;
      std::vector<const ReadFeature*> points;
      parcels_and_points(read, parcels, points);
      ASSERT_EQ(parcels.size(), static_cast<std::size_t>(store.parcel_count));
      EXPECT_EQ(points.size(), boundary.size());
      for (std::int32_t n = 1; n <= store.parcel_count; ++n) {
        const auto k = SurveyStore::idx(store.parcel_order[SurveyStore::idx(n)]);
        const ReadFeature* f = parcels[static_cast<std::size_t>(n - 1)];
        // The row's label column (after the number and a blank, before the area's 15
        // characters) without its full-width padding.
        const std::string& row = data->outcome.rows[static_cast<std::size_t>(n - 1)];
        std::string label = row.substr(7, row.size() - 7 - 15);
        while (label.ends_with("\u3000")) label.resize(label.size() - 3);
        EXPECT_EQ(f->at("label"), exchange_label_text(label));
        EXPECT_EQ(f->at("area_text"), trim_blanks(row.substr(row.size() - 15)));
        EXPECT_EQ(f->at("regno"), std::to_string(store.parcel_regno[k]));
        EXPECT_EQ(f->at("vertices"),
                  std::to_string(store.vertex_count(static_cast<std::int32_t>(k))));
        EXPECT_EQ(std::stod(f->at("area_m2")), store.parcel_area[k]);
        if (c.projected && f->geometry) {
          EXPECT_NEAR(f->geometry->toPolygon()->get_Area(), store.parcel_area[k], 0.001)
              << f->at("label");
        }
      }
      if (c.projected) {
        for (const auto& [layer, srs] : read.srs) EXPECT_EQ(testing::epsg_of(srs), 6669);
      }
    }
  }
}

}  // namespace
}  // namespace kelvara
