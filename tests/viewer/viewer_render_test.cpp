// The viewer's drawing, its command line and the printed scale, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <sstream>

#include "platform/scripted.h"
#include "tests/support/test_support.h"
#include "tests/viewer/two_lots.h"
#include "viewer/desktop/viewer_cli.h"
#include "viewer/document.h"
#include "viewer/qt/image_render.h"

namespace kelvara::viewer {
namespace {

struct Centre {
  double x = 0, y = 0;
  int count = 0;
};

// The middle of the pixels of one colour.
Centre centre_of(const QImage& image, const QColor& colour) {
  Centre c;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).rgb() != colour.rgb()) continue;
      c.x += x;
      c.y += y;
      ++c.count;
    }
  }
  if (c.count > 0) {
    c.x /= c.count;
    c.y /= c.count;
  }
  return c;
}

std::size_t parcel_named(const DrawingModel& m, const std::string& label) {
  for (std::size_t i = 0; i < m.parcels.size(); ++i) {
    if (m.parcels[i].label == label) return i;
  }
  return m.parcels.size();
}

TEST(ViewerDrawing, NorthIsUpAndEastIsRight) {
  testing::TempDir dir;
  const Document doc = open_file(testing::write_sima(dir, "two.SIM", kTwoLots));
  ASSERT_TRUE(doc.loaded()) << doc.error;
  const SpatialIndex index(doc.model);
  // Each lot in turn is highlighted; its highlight must lie up and right of the other's.
  Centre north_east, south_west;
  for (const auto& [label, out] : {std::pair{"12-1", &north_east}, {"12-2", &south_west}}) {
    MapOptions options;
    options.selected_parcel = parcel_named(doc.model, label);
    *out = centre_of(render_image(doc.model, index, QSize(400, 300), options),
                     MapStyle::selected_line());
    ASSERT_GT(out->count, 50) << label;
  }
  EXPECT_LT(north_east.y, south_west.y - 100);  // above: smaller row
  EXPECT_GT(north_east.x, south_west.x + 100);  // right: larger column
}

// A boundary walked in short steps, seen whole: the marks keep apart so that the line shows
// between them; with room for them all (a closer view), every point has its mark.
TEST(ViewerDrawing, CrowdedPointMarksThinOutWhereTheyWouldBlotTheLine) {
  // A strip 100 m by 2 m, its north edge a point every 0.5 m, its south edge two corners.
  std::vector<std::string> lines = {"G00,01,浜,"};
  for (int i = 0; i <= 200; ++i) {
    lines.push_back("A01," + std::to_string(i + 1) + ",,2," + std::to_string(i / 2) +
                    (i % 2 == 0 ? ".0," : ".5,"));
  }
  lines.insert(lines.end(), {"A01,202,,0,100,", "A01,203,,0,0,", "D00,1,1,"});
  for (int n = 1; n <= 203; ++n) lines.push_back("B01," + std::to_string(n) + ",");
  testing::TempDir dir;
  const Document doc = open_file(testing::write_sima(dir, "strip.SIM", lines));
  ASSERT_TRUE(doc.loaded()) << doc.error;
  const SpatialIndex index(doc.model);
  MapStats whole;
  render_image(doc.model, index, QSize(400, 300), MapOptions{}, &whole);
  // About 380 pixels for 100 m: 0.5 m is under 2 pixels, the marks at least 1.5 mm apart.
  EXPECT_GT(whole.point_marks, 40);
  EXPECT_LT(whole.point_marks, 80);
  EXPECT_EQ(whole.parcels, 1);  // the line itself is drawn whole
  MapStats closer;
  render_image(doc.model, index, QSize(2400, 300), MapOptions{}, &closer);
  EXPECT_EQ(closer.point_marks, 203);
}

struct RenderRun {
  int status = -1;
  std::string err;
};

RenderRun render(const std::vector<std::string>& args, const std::string& clipboard = {}) {
  MemoryClipboard board;
  board.content = clipboard;
  FixedClock clock;
  std::ostringstream err;
  RenderRun run;
  run.status = run_render(parse_viewer_args(args), board, clock, err);
  run.err = err.str();
  return run;
}

std::string pdf_text(const std::string& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

TEST(ViewerRender, WritesAPngAndAPdfWithTextAndRefusesEmptyInput) {
  testing::TempDir dir;
  const std::string sim = testing::write_sima(dir, "two.SIM", kTwoLots);

  const std::string png = dir.file("out.png");
  EXPECT_EQ(render({"--render", png, "--size", "400x300", sim}).status, 0);
  EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(400, 300));

  const std::string pdf = dir.file("out.pdf");
  const RenderRun from_clipboard =
      render({"--render", pdf, "--scale", "500"}, testing::read_cp932(sim));
  EXPECT_EQ(from_clipboard.status, 0) << from_clipboard.err;
  EXPECT_EQ(testing::read_bytes(pdf).substr(0, 5), "%PDF-");
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    std::printf("pdftotext is not installed: the PDF's text is not checked\n");
  } else {
    const std::string text = pdf_text(pdf);
    for (const char* expected : {"12-1", "12-2", "K9", "東町", "1/500", "2026年12月13日"}) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
  }

  // Nothing to draw, or nowhere to write: status 1, a message, and no file.
  const std::string empty_sim = testing::write_sima(dir, "empty.SIM", {"D00,1,x,", "B01,1,"});
  const struct {
    std::vector<std::string> args;
    std::string clipboard;
    const char* says;
  } refused[] = {
      {{"--render", dir.file("a.png")}, "", "クリップボードにテキストがありません"},
      {{"--render", dir.file("b.pdf")}, "   \r\n", "座標データ（A01）がない"},
      {{"--render", dir.file("c.png"), empty_sim}, "", "座標データ（A01）がない"},
      {{"--render", dir.file("d.png"), dir.file("missing.SIM")}, "", "見つかりません"},
      {{"--render", dir.file("no/such/folder/e.png"), sim}, "", "書き込めません"},
      {{"--render", dir.file("no/such/folder/f.pdf"), sim}, "", "書き込めません"},
  };
  for (const auto& r : refused) {
    const RenderRun run = render(r.args, r.clipboard);
    EXPECT_EQ(run.status, 1) << r.args[1];
    EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(r.args[1])) << r.args[1];
  }
}

TEST(ViewerRender, ArgumentsAreCheckedBeforeAnythingIsRead) {
  using Mode = ViewerArgs::Mode;
  const struct {
    std::vector<std::string> args;
    Mode mode;
  } cases[] = {
      {{}, Mode::kWindow},
      {{"a.SIM"}, Mode::kWindow},
      {{"--help"}, Mode::kHelp},
      {{"--render", "x.PNG", "a.SIM"}, Mode::kRender},
      {{"--render", "x.pdf", "--scale", "fit", "--paper", "A3", "--portrait"}, Mode::kRender},
      {{"--render"}, Mode::kUsageError},
      {{"--render", "x.jpg"}, Mode::kUsageError},
      {{"--render", "x.png", "--size", "0x10"}, Mode::kUsageError},
      {{"--render", "x.png", "--size", "100"}, Mode::kUsageError},
      {{"--render", "x.pdf", "--scale", "-5"}, Mode::kUsageError},
      {{"--render", "x.pdf", "--paper", "B5"}, Mode::kUsageError},
      {{"--size", "10x10"}, Mode::kUsageError},  // only with --render
      {{"--frobnicate"}, Mode::kUsageError},
      {{"a.SIM", "b.SIM"}, Mode::kUsageError},
  };
  for (const auto& c : cases) {
    const ViewerArgs parsed = parse_viewer_args(c.args);
    EXPECT_EQ(parsed.mode, c.mode) << (c.args.empty() ? "" : c.args.back());
    EXPECT_EQ(parsed.mode == Mode::kUsageError, !parsed.error.empty());
  }
  const ViewerArgs a = parse_viewer_args({"--render", "x.pdf", "--scale", "250", "--paper", "A3",
                                          "--portrait", "--title", "t", "f.SIM"});
  EXPECT_EQ(a.scale, 250);
  EXPECT_EQ(a.paper, Paper::kA3);
  EXPECT_FALSE(a.landscape);
  EXPECT_EQ(a.title, "t");
  EXPECT_EQ(a.file, "f.SIM");
}

TEST(ViewerRender, TheProgramExitsWithTheDocumentedStatus) {
  testing::TempDir dir;
  const std::string sim = testing::write_sima(dir, "two.SIM", kTwoLots);
  const auto run = [](const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TOLVEXMINI_PATH), args);
    p.waitForFinished(60000);
    return p.exitCode();
  };
  const QString out = QString::fromStdString(dir.file("p.png"));
  EXPECT_EQ(run({QStringLiteral("--render"), out, QString::fromStdString(sim)}), 0);
  EXPECT_TRUE(QImage(out).size() == QSize(1600, 1200));
  // The offscreen platform's clipboard is empty.
  EXPECT_EQ(run({QStringLiteral("--render"), QString::fromStdString(dir.file("q.png"))}), 1);
  EXPECT_EQ(run({QStringLiteral("--render")}), 2);
  EXPECT_EQ(run({QStringLiteral("--help")}), 0);
}

// A 10 m square printed at 1/500 is 20 mm on the paper. The PDF is turned into pixels by
// poppler at 600 dots an inch and the lot's outline is measured across a row through it.
TEST(ViewerRender, ThePrintedScaleIsTrue) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  }
  testing::TempDir dir;
  const std::string sim = testing::write_sima(
      dir, "square.SIM",
      {"A01,1,a,1000,2000,", "A01,2,b,1000,2010,", "A01,3,c,1010,2010,", "A01,4,d,1010,2000,",
       "D00,1,1,", "B01,1,", "B01,2,", "B01,3,", "B01,4,"});
  for (const bool landscape : {true, false}) {
    const std::string pdf = dir.file(landscape ? "l.pdf" : "p.pdf");
    std::vector<std::string> args = {"--render", pdf, "--scale", "500", sim};
    if (!landscape) args.insert(args.begin() + 2, "--portrait");
    ASSERT_EQ(render(args).status, 0);
    const QString stem = QString::fromStdString(dir.file(landscape ? "l" : "p"));
    // Only a 60 mm square around the map's middle is turned into pixels: the whole page at
    // this resolution would be a very large image. The map's middle lies half way across the
    // paper and half way down the frame above the 16 mm title block.
    const double px_per_mm = 600 / 25.4;
    const double paper_w = landscape ? 297 : 210;
    const double paper_h = landscape ? 210 : 297;
    const double crop = 60 * px_per_mm;
    const auto n = [](double v) { return QString::number(static_cast<int>(v)); };
    QProcess p;
    p.start(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), QStringLiteral("-x"), n(paper_w / 2 * px_per_mm - crop / 2),
         QStringLiteral("-y"), n((paper_h - 16) / 2 * px_per_mm - crop / 2), QStringLiteral("-W"),
         n(crop), QStringLiteral("-H"), n(crop), QString::fromStdString(pdf), stem});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QImage page(stem + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // The square stands in the middle of the map; a row 5 mm above its middle crosses only its
    // west and east edges (its label and point names sit elsewhere).
    const QColor line = MapStyle::parcel_line();
    const auto is_line = [&](int x, int y) {
      const QColor c = page.pixelColor(x, y);
      return std::abs(c.red() - line.red()) < 60 && std::abs(c.green() - line.green()) < 60 &&
             std::abs(c.blue() - line.blue()) < 60 && c.blue() > c.red();
    };
    // Find the square's rows: the outline's top and bottom cross the page's middle column.
    const int middle_x = page.width() / 2;
    std::vector<int> rows;
    for (int y = 0; y < page.height(); ++y) {
      if (is_line(middle_x, y)) rows.push_back(y);
    }
    ASSERT_GE(rows.size(), 2u);
    const double height_mm = (rows.back() - rows.front()) / px_per_mm;
    const int row = (rows.front() + rows.back()) / 2 - static_cast<int>(5 * px_per_mm);
    std::vector<int> columns;
    for (int x = 0; x < page.width(); ++x) {
      if (is_line(x, row)) columns.push_back(x);
    }
    ASSERT_GE(columns.size(), 2u);
    const double width_mm = (columns.back() - columns.front()) / px_per_mm;
    // Outer edge to outer edge spans the line's width once more than the 20 mm between the
    // lines' middles.
    const double line_mm = 0.18;
    EXPECT_NEAR(width_mm - line_mm, 20.0, 0.2) << (landscape ? "landscape" : "portrait");
    EXPECT_NEAR(height_mm - line_mm, 20.0, 0.2) << (landscape ? "landscape" : "portrait");
  }
}

}  // namespace
}  // namespace kelvara::viewer
