// The viewer's model without Qt: bearings, both input forms, damaged input and
// the spatial index.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <tuple>

#include "platform/cp932.h"
#include "sima_export/plot.h"
#include "tests/sima_export/example_data.h"
#include "tests/support/point_lists.h"
#include "tests/support/test_support.h"
#include "viewer/document.h"
#include "viewer/polygon_layer.h"
#include "viewer/spatial_index.h"

namespace kelvara::viewer {
namespace {

std::vector<geometry::Point> ring(std::initializer_list<std::pair<double, double>> xy) {
  return testing::points<geometry::Point>(xy);
}

TEST(ViewerGeometry, BearingRunsClockwiseFromNorthInDegreesMinutesSeconds) {
  struct Case {
    geometry::Point to;
    const char* text;
  };
  const Case cases[] = {
      {{10, 0}, "0°00′00″"},
      {{10, 10}, "45°00′00″"},
      {{0, 10}, "90°00′00″"},
      {{-10, 0}, "180°00′00″"},
      {{0, -10}, "270°00′00″"},
      {{10, -10}, "315°00′00″"},
      // atan(1/2) = 26.565051°: 26°33′54.18″
      {{20, 10}, "26°33′54″"},
      // Just short of a full turn rounds up to the next whole second, not to 360°.
      {{1e6, -0.0001}, "0°00′00″"},
  };
  for (const Case& c : cases) {
    const double degrees = bearing_degrees(geometry::Point{0, 0}, c.to);
    EXPECT_EQ(degrees_minutes_seconds(degrees), c.text) << c.to.north << "," << c.to.east;
  }
  EXPECT_DOUBLE_EQ(perimeter(ring({{0, 0}, {0, 4}, {3, 4}})), 12.0);
}

// Orders parcels by label and ring so that two loads can be compared whatever their numbering.
std::vector<
    std::tuple<std::string, std::vector<std::int32_t>, std::string, double, double, double, bool>>
parcel_facts(const DrawingModel& model) {
  std::vector<
      std::tuple<std::string, std::vector<std::int32_t>, std::string, double, double, double, bool>>
      facts;
  for (const ParcelShape& p : model.parcels) {
    facts.emplace_back(p.label, p.ring, p.area_text, p.perimeter, p.label_at.north, p.label_at.east,
                       p.drawable);
  }
  std::sort(facts.begin(), facts.end());
  return facts;
}

TEST(ViewerDocument, PlotTextAndSimaFileGiveTheSameDrawing) {
  std::vector<std::string> files = {std::string(KELVARA_TEST_DATA) + "/district-600.SIM"};
  if (std::filesystem::exists(testing::realdata_path())) {
    files.push_back(testing::realdata_path());
  } else {
    std::printf("sample-district.SIM not found beside the project: only the fixture is used\n");
  }
  for (const std::string& path : files) {
    const Document from_file = open_file(path);
    ASSERT_TRUE(from_file.loaded()) << from_file.error;

    // The plot text of every parcel, with a range that takes in every point.
    auto loaded = testing::load_path(path);
    loaded->list.select_all_parcels();
    MainSettings settings;
    settings.range_text = "10000000";
    settings.label_caption = path;
    const Document from_plot = open_text(plot_text(*loaded->store, loaded->list, settings));
    ASSERT_TRUE(from_plot.loaded()) << from_plot.error;

    // The plot text's head names the surveyed file; the title is that file's own.
    EXPECT_EQ(from_plot.plotted_from, path);
    EXPECT_EQ(from_plot.model.title, from_file.model.title);
    EXPECT_EQ(from_plot.model.points, from_file.model.points) << path;
    EXPECT_EQ(parcel_facts(from_plot.model), parcel_facts(from_file.model)) << path;
    EXPECT_EQ(from_plot.model.bounds, from_file.model.bounds);
    EXPECT_EQ(from_plot.model.parcels.size(), loaded->outcome.rows.size() - 1);
  }
}

TEST(ViewerDocument, ThePlotExampleIsOneParcelOnTwoPoints) {
  const Document doc = open_text(
      "Z00,NEW_SIMA\r\nG00,01,P,\r\nA01,3,K3,100.5,-20.25,0,\nA01,7,K 7,101,-19,0,\n"
      "D00,1,12-1,1,\nB01,3\nB01,7\nB01,3\nZ00,\n");
  ASSERT_TRUE(doc.loaded()) << doc.error;
  const DrawingModel& m = doc.model;
  EXPECT_EQ(m.title, "P");
  ASSERT_EQ(m.points.size(), 2u);
  EXPECT_EQ(m.points[0], (PointMark{3, "K3", {100.5, -20.25}, true, true}));
  EXPECT_EQ(m.points[1], (PointMark{7, "K 7", {101, -19}, true, true}));
  ASSERT_EQ(m.parcels.size(), 1u);
  EXPECT_EQ(m.parcels[0].label, "12-1");
  EXPECT_EQ(m.parcels[0].ring, (std::vector<std::int32_t>{3, 7, 3}));
  EXPECT_EQ(m.parcels[0].distinct_points, 2);
  EXPECT_TRUE(m.parcels[0].drawable);  // drawn as a line, and said so
  ASSERT_EQ(m.notes.size(), 1u);
  EXPECT_EQ(m.notes[0].severity, Severity::kWarning);
  EXPECT_NE(m.notes[0].text.find("12-1"), std::string::npos);
}

TEST(ViewerDocument, DamagedInputIsListedAndTheRestDrawn) {
  const Document doc = open_text(
      "A01,1,A,0,0,\nA01,2,B,0,10,\nA01,3,C,10,10,\nA01,4,D,10,0,\n"
      "A01,5,far,1e9,0,\nA01,6,inf,1e999,5,\nA01,7,\xEF\xBF\xBD\x01odd,5,5,\n"
      "D00,1,ok,\nB01,1,\nB01,2,\nB01,2,\nB01,3,\nB01,4,\n"  // a repeated point
      "D00,2,empty,\n"                                       // no boundary at all
      "D00,3,two,\nB01,1,\nB01,2,\n"                         // two points
      "D00,4,missing,\nB01,1,\nB01,99,\nB01,3,\nB01,4,\n"    // an undefined point
      "D00,5,wild,\nB01,1,\nB01,5,\nB01,3,\n");              // a point out of range
  ASSERT_TRUE(doc.loaded()) << doc.error;
  const DrawingModel& m = doc.model;
  const auto parcel = [&](const std::string& label) -> const ParcelShape& {
    return *std::find_if(m.parcels.begin(), m.parcels.end(),
                         [&](const ParcelShape& p) { return p.label == label; });
  };
  EXPECT_TRUE(parcel("ok").drawable);
  EXPECT_EQ(parcel("ok").ring.size(), 5u);
  EXPECT_EQ(parcel("ok").area_text, "100.0000000");  // the list's figure, seven decimals
  EXPECT_DOUBLE_EQ(parcel("ok").perimeter, 40);
  EXPECT_FALSE(parcel("empty").drawable);
  EXPECT_TRUE(parcel("two").drawable);
  EXPECT_TRUE(parcel("missing").drawable);  // the undefined point was passed over on loading
  EXPECT_EQ(parcel("missing").ring, (std::vector<std::int32_t>{1, 3, 4}));
  EXPECT_FALSE(parcel("wild").drawable);
  EXPECT_FALSE(m.points[*m.point_index(5)].drawable);
  EXPECT_FALSE(m.point_index(6));  // beyond any coordinate: the reader did not load it
  EXPECT_TRUE(m.points[*m.point_index(7)].drawable);
  EXPECT_EQ(m.bounds, (Bounds{0, 0, 10, 10}));  // the wild points stay out of the extent

  std::string notes;
  for (const ViewerNote& note : m.notes) notes += note.text + "\n";
  for (const char* expected : {"座標ナンバー  99", "点 5（far）", "6 行目（座標ナンバー「6」）",
                               "「empty」", "「two」", "「wild」"}) {
    EXPECT_NE(notes.find(expected), std::string::npos) << expected << "\n" << notes;
  }
}

TEST(ViewerDocument, WhatCannotBeShownSaysWhy) {
  struct Case {
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"", "座標データ（A01）がない"},
      {"this is a letter, not a survey\n", "座標データ（A01）がない"},
      {std::string(kMaxInputBytes + 1, 'x'), "大きすぎる"},
  };
  for (const Case& c : cases) {
    const Document doc = open_text(c.text);
    EXPECT_FALSE(doc.loaded());
    EXPECT_NE(doc.error.find(c.says), std::string::npos) << doc.error;
  }
  testing::TempDir dir;
  EXPECT_NE(open_file(dir.file("none.SIM")).error.find("見つかりません"), std::string::npos);
  EXPECT_NE(open_file(dir.path().string()).error.find("ファイルではありません"), std::string::npos);
  // A file beyond the viewer's limit is refused by its size, before it is read.
  const std::string huge = dir.file("huge.SIM");
  std::filesystem::resize_file(testing::write_bytes(dir, "huge.SIM", ""), kMaxInputBytes + 1);
  EXPECT_NE(open_file(huge).error.find("64.0 MB あり"), std::string::npos) << open_file(huge).error;
}

TEST(ViewerDocument, AFileIsReadAsShiftJisOrAsUtf8) {
  const std::vector<std::string> lines = {"G00,01,東町 1 丁目,",
                                          "A01,1,境界１,0,0,",
                                          "A01,2,ｶﾅ,0,10,",
                                          "A01,3,三,10,0,",
                                          "D00,1,１２－３,",
                                          "B01,1,",
                                          "B01,2,",
                                          "B01,3,"};
  testing::TempDir dir;
  const Document sjis = open_file(testing::write_sima(dir, "a.SIM", lines));
  const Document utf8 = open_file(testing::write_bytes(dir, "b.SIM", testing::crlf_lines(lines)));
  ASSERT_TRUE(sjis.loaded()) << sjis.error;
  ASSERT_TRUE(utf8.loaded()) << utf8.error;
  EXPECT_EQ(sjis.model.title, "東町 1 丁目");
  EXPECT_EQ(utf8.model.title, "東町 1 丁目");
  EXPECT_EQ(sjis.model.points, utf8.model.points);
  EXPECT_EQ(parcel_facts(sjis.model), parcel_facts(utf8.model));
  EXPECT_EQ(sjis.model.parcels[0].label, "12-3");  // narrowed as the list narrows it
  EXPECT_TRUE(sjis.model.notes.empty());

  EXPECT_FALSE(is_utf8_beyond_ascii("plain ASCII"));
  EXPECT_FALSE(is_utf8_beyond_ascii(encode_cp932("境界").bytes));
  EXPECT_FALSE(is_utf8_beyond_ascii("\xE5\xA2"));  // cut short
  EXPECT_TRUE(is_utf8_beyond_ascii("境界"));
  // Without a head record, the file's name is the title.
  EXPECT_EQ(open_file(testing::write_sima(dir, "c.SIM", {"A01,1,a,0,0,"})).model.title, "c.SIM");
}

// The window's caption and the file the viewer protects: the survey file by its name and its
// folder's name, for a plot text the one its head record names; the whole path nowhere. The
// title (the sheet's title block, the PDF's own title) is the work's, as the survey file's head
// record holds it, else the file's name; for a plot too.
TEST(ViewerDocument, TheCaptionNamesTheSurveyFileAndItsFolder) {
  testing::TempDir dir;
  const std::string folder = dir.path().filename().string();
  const std::string titled = testing::write_sima(dir, "a.SIM", {"G00,01,東町,", "A01,1,K1,0,0,"});
  const std::string untitled = testing::write_sima(dir, "b.SIM", {"A01,1,K1,0,0,"});
  struct Case {
    Document doc;
    std::string caption;
    std::string file;        // survey_file
    std::string protected_;  // protected_source
    std::string title;
  };
  Case cases[] = {
      {open_file(titled), "東町 — a.SIM（" + folder + "）", titled, titled, "東町"},
      {open_file(untitled), "b.SIM（" + folder + "）", untitled, untitled, "b.SIM"},
      {open_text("G00,01," + untitled + ",\nA01,1,K1,0,0,\n"), "b.SIM（" + folder + "）", untitled,
       untitled, "b.SIM"},
      {open_text("G00,01," + titled + ",\nA01,1,K1,0,0,\n"), "東町 — a.SIM（" + folder + "）",
       titled, titled, "東町"},
      // A plot made on another machine: named, but not there to protect.
      {open_text("G00,01,C:\\測量\\c.SIM,\nA01,1,K1,0,0,\n"), "c.SIM（測量）", "C:\\測量\\c.SIM",
       "", "c.SIM"},
      {open_text("G00,01,東町,\nA01,1,K1,0,0,\n"), "東町", "", "", "東町"},
      {open_text("A01,1,K1,0,0,\n"), "クリップボード", "", "", "クリップボード"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.doc.loaded()) << c.doc.error;
    EXPECT_EQ(c.doc.model.title, c.title) << c.caption;
    EXPECT_EQ(document_caption(c.doc), c.caption);
    EXPECT_EQ(survey_file(c.doc), c.file);
    EXPECT_EQ(protected_source(c.doc), c.protected_);
  }
}

TEST(ViewerIndex, FindsWhatAWalkOverEverythingFinds) {
  const Document doc = open_file(std::string(KELVARA_TEST_DATA) + "/district-600.SIM");
  ASSERT_TRUE(doc.loaded());
  const DrawingModel& m = doc.model;
  const SpatialIndex index(m);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> fx(m.bounds.min_north - 20, m.bounds.max_north + 20);
  std::uniform_real_distribution<double> fy(m.bounds.min_east - 20, m.bounds.max_east + 20);
  std::uniform_real_distribution<double> size(0, 80);
  for (int i = 0; i < 200; ++i) {
    const double x = fx(random), y = fy(random);
    const Bounds box{x, y, x + size(random), y + size(random)};
    std::vector<std::int32_t> parcels, points;
    for (std::size_t k = 0; k < m.parcels.size(); ++k) {
      if (m.parcels[k].drawable && m.parcels[k].bounds.meets(box)) {
        parcels.push_back(static_cast<std::int32_t>(k));
      }
    }
    for (std::size_t k = 0; k < m.points.size(); ++k) {
      if (m.points[k].drawable && box.contains(m.points[k].at)) {
        points.push_back(static_cast<std::int32_t>(k));
      }
    }
    std::vector<std::int32_t> found = index.points_in(box);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(index.parcels_in(box), parcels);
    EXPECT_EQ(found, points);
  }
  // A click inside a lot finds that lot; its label point is inside it.
  for (std::size_t k = 0; k < m.parcels.size(); k += 7) {
    if (!m.parcels[k].drawable || m.parcels[k].distinct_points < 3) continue;
    const auto hit = index.parcel_at(m.parcels[k].label_at);
    ASSERT_TRUE(hit.has_value()) << m.parcels[k].label;
    EXPECT_TRUE(inside_ring(m.ring_of(*hit), m.parcels[k].label_at));
  }
  const PointMark& some = m.points[m.points.size() / 2];
  EXPECT_EQ(index.nearest_point(geometry::Point{some.at.north + 0.01, some.at.east}, 0.5),
            *m.point_index(some.number));
}

// Any layer of polygons, as an overlay after the survey and the map would make one: a parcel
// round a courtyard, a smaller one inside the courtyard, a line walked out and back, and one that
// cannot be drawn.
TEST(ViewerPolygonLayer, HolesLinesAndOverlapsAreFoundAsOnEveryLayer) {
  PolygonLayer<PolygonShape> layer;
  const auto add = [&layer](const std::vector<std::vector<geometry::Point>>& rings, bool drawable) {
    PolygonShape shape;
    shape.first_ring = layer.ring_start.size() - 1;
    shape.drawable = drawable;
    for (const std::vector<geometry::Point>& r : rings) {
      for (const geometry::Point& p : r) {
        layer.ring_xy.push_back(p);
        shape.bounds.add(p);
      }
      layer.end_ring();
      ++shape.rings;
    }
    layer.parcels.push_back(shape);
  };
  add({ring({{0, 0}, {0, 30}, {30, 30}, {30, 0}}), ring({{10, 10}, {10, 20}, {20, 20}, {20, 10}})},
      true);
  add({ring({{12, 12}, {12, 18}, {18, 18}, {18, 12}})}, true);
  add({ring({{0, 40}, {10, 40}, {0, 40}})}, true);
  add({ring({{40, 0}, {40, 10}, {50, 10}, {50, 0}})}, false);
  place_labels(layer);
  const PolygonIndex index(layer);

  EXPECT_EQ(index.in(Bounds{-100, -100, 100, 100}), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(index.in(Bounds{11, 11, 19, 19}), (std::vector<std::int32_t>{0, 1}));
  struct Case {
    geometry::Point at;
    std::optional<std::size_t> hit;
  };
  const Case cases[] = {
      {{5, 5}, 0},               // the parcel round the courtyard
      {{25, 25}, 0},             //
      {{11, 15}, std::nullopt},  // its courtyard, outside the parcel inside it
      {{15, 15}, 1},             // the parcel in the courtyard
      {{5, 40}, std::nullopt},   // on the line, which holds no area
      {{45, 5}, std::nullopt},   // the parcel that cannot be drawn
  };
  for (const Case& c : cases)
    EXPECT_EQ(index.at(layer, c.at), c.hit) << c.at.north << " " << c.at.east;
  // The label goes where the parcel is, never into its courtyard, with room round it.
  EXPECT_EQ(index.at(layer, layer.parcels[0].label_at), 0u);
  EXPECT_GT(layer.parcels[0].label_room, 1);
  EXPECT_EQ(index.at(layer, layer.parcels[1].label_at), 1u);
  EXPECT_EQ(layer.parcels[3].label_room, 0);
}

}  // namespace
}  // namespace kelvara::viewer
