// map-compare --fit: a registry map in an arbitrary local system fitted onto a survey in the
// plane rectangular system, then judged as the same map is judged in place.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>

#include "core/numeric.h"
#include "registry_map/registry_map.h"
#include "tests/support/cli_run.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

using testing::CliRun;
using testing::run_cli;

const std::string kData = KELVARA_TEST_DATA;
const std::string kRealdata = std::string(KELVARA_SHARED_DIR) + "/realdata/";

// The tsv of map-compare: the rows by 地番 (判定 and 最大較差), and the fit's figures by key.
struct CompareTsv {
  std::map<std::string, std::pair<std::string, std::string>> rows;
  std::map<std::string, std::string> figures;
};

CompareTsv read_compare(const std::string& text) {
  CompareTsv t;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  bool figures = false;
  while (std::getline(in, line)) {
    if (line.empty()) {
      figures = true;
      continue;
    }
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    if (figures) {
      t.figures[f.at(0)] = f.size() > 1 ? f[1] : "";
    } else {
      t.rows[f.at(0)] = {f.at(7), f.at(4)};
    }
  }
  return t;
}

// Each row judged alike, its largest offset within a few millimetres.
void expect_judged_alike(const CompareTsv& in_place, const CompareTsv& fitted, double mm) {
  ASSERT_EQ(in_place.rows.size(), fitted.rows.size());
  for (const auto& [lot, row] : in_place.rows) {
    SCOPED_TRACE(lot);
    ASSERT_TRUE(fitted.rows.count(lot));
    EXPECT_EQ(fitted.rows.at(lot).first, row.first);
    if (!row.second.empty()) {
      EXPECT_NEAR(std::stod(fitted.rows.at(lot).second), std::stod(row.second), mm / 1000);
    }
  }
}

TEST(CliMapFit, LocalMapFittedOntoTheSurveyIsJudgedAsInPlace) {
  const std::string survey = kData + "/registry-survey-fit.SIM";
  const CliRun in_place =
      run_cli({"map-compare", "--format", "tsv", survey, kData + "/registry-map.xml"});
  ASSERT_EQ(in_place.status, 0) << in_place.err;
  const std::string local = kData + "/registry-map-local.xml";
  for (const char* model : {"rigid", "helmert", "affine"}) {
    SCOPED_TRACE(model);
    const CliRun fitted =
        run_cli({"map-compare", "--fit", model, "--format", "tsv", survey, local});
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    const CompareTsv got = read_compare(fitted.out);
    expect_judged_alike(read_compare(in_place.out), got, 3);
    EXPECT_EQ(got.rows.at("1-2").first, "超過");
    EXPECT_EQ(got.figures.at("モデル"), model);
    EXPECT_EQ(got.figures.at("共通地番"), "3");
    // Corners A to F pair with the map's 筆界点; F, 0.30 m off, is left out.
    EXPECT_EQ(got.figures.at("点数"), "5");
    EXPECT_EQ(got.figures.at("除外点数"), "1");
    EXPECT_EQ(got.figures.at("除外点"), "106");
    // The map was turned by 150 degrees from north toward east; fitted back, by -150.
    EXPECT_NEAR(std::stod(got.figures.at("回転角")), -150.0, 0.01);
    EXPECT_NEAR(std::stod(got.figures.at("縮尺")), 1.0, 1e-4);
  }
  // The table states the fit after the rows.
  const CliRun table = run_cli({"map-compare", "--fit", "helmert", survey, local});
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("地図の合わせ込み"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("ヘルマート変換"), std::string::npos) << table.out;
  // One lot alone: its corners give the first transform. They fit to 3 mm, yet 1-1 is 超過:
  // its map parcel has a 16 m² courtyard the survey does not.
  const CliRun one = run_cli(
      {"map-compare", "--fit", "helmert", "--name", "1-1", "--format", "tsv", survey, local});
  ASSERT_EQ(one.status, 0) << one.err;
  const auto alone = read_compare(one.out).rows.at("1-1");
  EXPECT_EQ(alone.first, "超過");
  EXPECT_NEAR(std::stod(alone.second), 0.003, 0.002);
}

TEST(CliMapFit, WithoutAFitOrCommonLotsThereIsNoComparison) {
  const std::string local = kData + "/registry-map-local.xml";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"map-compare", kData + "/registry-survey-fit.SIM", local}, 1, "--fit"},
      {{"map-compare", "--fit", "helmert", "--name", "9", kData + "/registry-survey.SIM", local},
       1,
       "地番の同じ筆がない"},
      {{"map-compare", "--fit", "similar", kData + "/registry-survey.SIM", local}, 2, "--fit"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    const CliRun run = run_cli(k.args);
    EXPECT_EQ(run.status, k.status);
    EXPECT_NE(run.err.find(k.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("判定"), std::string::npos) << run.out;
  }
}

// --- The registry's real maps, beside the working copy ---------------------------------------

using registry_map::Position;

struct Helmert {
  double degrees, scale, north, east;
  Position operator()(const Position& p) const {
    const double t = degrees * std::numbers::pi / 180;
    const double a = scale * std::cos(t), b = scale * std::sin(t);
    return Position{a * p.north - b * p.east + north, b * p.north + a * p.east + east};
  }
};

// A survey of every k-th lot of the map, its corners moved by `move` (to the millimetre), one
// corner of the lot named `disturbed` put `by` metres north.
template <typename Move>
std::vector<std::string> survey_of(const registry_map::RegistryMap& map, std::size_t every,
                                   Move move, const std::string& disturbed = "", double by = 0) {
  std::vector<std::string> points = {"G00,01,", "A00,"}, parcels;
  std::map<std::int32_t, int> numbers;
  int k = 0;
  for (std::size_t i = 0; i < map.parcels.size(); i += every) {
    const registry_map::Parcel& p = map.parcels[i];
    if (p.pseudo || p.exterior.size() < 3 || p.lot.size() > 10) continue;
    parcels.push_back("D00," + std::to_string(++k) + "," + p.lot + ",1,");
    for (const std::int32_t v : p.exterior) {
      auto [at, fresh] = numbers.try_emplace(v, static_cast<int>(numbers.size()) + 1);
      if (fresh) {
        Position q = move(map.points[static_cast<std::size_t>(v)].at);
        if (p.lot == disturbed && v == p.exterior.front()) q.north += by;
        points.push_back("A01," + std::to_string(at->second) + ",M" + std::to_string(at->second) +
                         "," + fmt_fixed(q.north, 0, 3) + "," + fmt_fixed(q.east, 0, 3) + ",,");
      }
      parcels.push_back("B01," + std::to_string(at->second) + ",M" + std::to_string(at->second) +
                        ",");
    }
    parcels.push_back("D99,");
  }
  points.push_back("A99,");
  points.insert(points.end(), parcels.begin(), parcels.end());
  return points;
}

// The map file with every position moved and its system named anew (positions are written as
// an X element and the Y element after it).
std::string moved_xml(std::string text, const Helmert& move, const std::string& system) {
  std::string out;
  std::size_t at = 0;
  const std::string x_open = "<zmn:X>", x_close = "</zmn:X>", y_open = "<zmn:Y>",
                    y_close = "</zmn:Y>";
  while (true) {
    const std::size_t x = text.find(x_open, at);
    if (x == std::string::npos) break;
    const std::size_t x_end = text.find(x_close, x);
    const std::size_t y = text.find(y_open, x_end);
    const std::size_t y_end = text.find(y_close, y);
    const Position p{std::stod(text.substr(x + x_open.size(), x_end - x - x_open.size())),
                     std::stod(text.substr(y + y_open.size(), y_end - y - y_open.size()))};
    const Position q = move(p);
    out += text.substr(at, x - at) + x_open + fmt_fixed(q.north, 0, 3) + x_close +
           text.substr(x_end + x_close.size(), y - x_end - x_close.size()) + y_open +
           fmt_fixed(q.east, 0, 3);
    at = y_end;
  }
  out += text.substr(at);
  const std::size_t s = out.find("<座標系>");
  const std::size_t e = out.find("</座標系>");
  return out.substr(0, s) + "<座標系>" + system + out.substr(e);
}

TEST(CliMapFit, RealArbitraryMapFittedOntoAPublicFrameSurveyOfItsLots) {
  const std::string path = kRealdata + "13113-0110-1.xml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent (a plain clone)";
  const registry_map::MapSet maps = registry_map::read_registry_maps(path);
  ASSERT_FALSE(maps.error);
  const Helmert into_zone{-33.3, 1.0, -35200.0, -9800.0};
  testing::TempDir dir;
  const std::string survey =
      testing::write_sima(dir, "survey.SIM", survey_of(maps.maps.front(), 9, into_zone));
  const CliRun run = run_cli({"map-compare", "--fit", "helmert", "--format", "tsv", survey, path});
  ASSERT_EQ(run.status, 0) << run.err;
  const CompareTsv got = read_compare(run.out);
  EXPECT_GT(got.rows.size(), 30u);
  for (const auto& [lot, row] : got.rows) {
    EXPECT_EQ(row.first, "参考") << lot;  // digitised (図上測量): shown, not judged
    EXPECT_LE(std::stod(row.second), 0.002) << lot;
  }
  EXPECT_NEAR(std::stod(got.figures.at("回転角")), -33.3, 1e-4);  // corners to the millimetre
  EXPECT_NEAR(std::stod(got.figures.at("縮尺")), 1.0, 1e-6);
  EXPECT_NEAR(std::stod(got.figures.at("移動X")), -35200.0, 0.01);
  EXPECT_NEAR(std::stod(got.figures.at("移動Y")), -9800.0, 0.01);
  EXPECT_EQ(got.figures.at("除外点数"), "0");
}

TEST(CliMapFit, RealMapMovedIntoAnArbitraryFrameIsJudgedAsInPlace) {
  const std::string path = kRealdata + "46505-3411-102.xml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent (a plain clone)";
  const registry_map::MapSet maps = registry_map::read_registry_maps(path);
  ASSERT_FALSE(maps.error);
  const registry_map::RegistryMap& map = maps.maps.front();
  testing::TempDir dir;
  // A survey of some lots in place, one corner of one lot 0.60 m off (beyond 甲三's 0.45 m).
  const std::string lot = map.parcels[12].lot;
  const std::string survey =
      testing::write_sima(dir, "survey.SIM",
                          survey_of(
                              map, 4, [](const Position& p) { return p; }, lot, 0.60));
  const std::string moved = testing::write_bytes(
      dir, "moved.xml",
      moved_xml(testing::read_bytes(path), Helmert{123.4, 0.9997, 1500, -700}, "任意座標系"));
  const CliRun in_place = run_cli({"map-compare", "--format", "tsv", survey, path});
  ASSERT_EQ(in_place.status, 0) << in_place.err;
  const CompareTsv expected = read_compare(in_place.out);
  ASSERT_EQ(expected.rows.at(lot).first, "超過");
  for (const char* model : {"helmert", "affine"}) {
    SCOPED_TRACE(model);
    const CliRun fitted =
        run_cli({"map-compare", "--fit", model, "--format", "tsv", survey, moved});
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    const CompareTsv got = read_compare(fitted.out);
    expect_judged_alike(expected, got, 3);
    EXPECT_EQ(got.figures.at("除外点数"), "1");
  }
}

}  // namespace
}  // namespace kelvara
