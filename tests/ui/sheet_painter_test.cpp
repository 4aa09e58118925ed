// The drawing's display list painted by Qt (the preview and the printed sheet): the paper, and
// lines and texts where the list puts them, each text inside its box.
#include "drawing/qt/sheet_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <cmath>

#include "tests/support/test_support.h"

namespace kelvara::drawing {
namespace {

TEST(SheetPainter, PaperIsB4InTheSheetsOrientation) {
  struct Case {
    bool portrait;
    double width, height;
  };
  for (const Case c : {Case{false, 364, 257}, Case{true, 257, 364}}) {
    Sheet sheet;
    sheet.portrait = c.portrait;
    const QRectF paper = sheet_page_layout(sheet).fullRect(QPageLayout::Millimeter);
    EXPECT_NEAR(paper.width(), c.width, 0.5) << c.portrait;
    EXPECT_NEAR(paper.height(), c.height, 0.5) << c.portrait;
    EXPECT_EQ(sheet_page_layout(sheet).margins(), QMarginsF(0, 0, 0, 0));
  }
}

TEST(SheetPainter, LinesAndTextsWhereTheListPutsThem) {
  constexpr double kPxPerMm = 4;
  Sheet sheet;
  sheet.strokes.push_back(Stroke{{Pos{10, 10}, Pos{50, 10}}, false, 0.2, Dash::kSolid, Role::kLot});
  sheet.texts.push_back(
      place("地積測量図 K47", 5, Pos{100, 100}, Anchor::kCentre, 0, Role::kTitle));
  sheet.texts.push_back(place("12.345", 3, Pos{200, 150}, Anchor::kCentre, 30, Role::kSideLength));
  QImage image(static_cast<int>(sheet.width * kPxPerMm), static_cast<int>(sheet.height * kPxPerMm),
               QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    paint_sheet(painter, sheet, QRectF(0, 0, image.width(), image.height()));
  }
  const auto dark = [&](double x_mm, double y_mm) {
    return qGray(image.pixel(static_cast<int>(x_mm * kPxPerMm),
                             static_cast<int>(y_mm * kPxPerMm))) < 128;
  };
  EXPECT_TRUE(dark(30, 10));
  EXPECT_FALSE(dark(30, 11));
  EXPECT_FALSE(dark(55, 10));
  // Every dark pixel of a text lies in its box (a pixel's slack for smoothing), and the box is
  // well filled: the text is stretched to the box's width, not left short of it.
  for (const Text& text : {sheet.texts[0], sheet.texts[1]}) {
    const Rect& b = text.bounds;
    int inside = 0;
    int outside = 0;
    double leftmost = b.right;
    double rightmost = b.left;
    for (int y = static_cast<int>((b.top - 3) * kPxPerMm); y < (b.bottom + 3) * kPxPerMm; ++y) {
      for (int x = static_cast<int>((b.left - 3) * kPxPerMm); x < (b.right + 3) * kPxPerMm; ++x) {
        if (qGray(image.pixel(x, y)) >= 128) continue;
        const double xm = (x + 0.5) / kPxPerMm;
        const double ym = (y + 0.5) / kPxPerMm;
        const double slack = 1 / kPxPerMm;
        if (xm < b.left - slack || xm > b.right + slack || ym < b.top - slack ||
            ym > b.bottom + slack) {
          ++outside;
        } else {
          ++inside;
          leftmost = std::min(leftmost, xm);
          rightmost = std::max(rightmost, xm);
        }
      }
    }
    EXPECT_EQ(outside, 0) << text.text;
    EXPECT_GT(inside, 20) << text.text;
    if (text.angle == 0) {
      EXPECT_GT(rightmost - leftmost, 0.85 * b.width()) << text.text;
    }
  }
}

// The printer's path: every sheet a page of B4 in the sheet's orientation (a PDF device stands in
// for the printer; its pages' boxes are read back from the file).
TEST(SheetPainter, EverySheetOnAPageOfItsOwn) {
  testing::TempDir dir;
  const std::string path = dir.file("printed.pdf");
  std::vector<Sheet> sheets(3);
  sheets[2].portrait = true;
  sheets[2].width = 257;
  sheets[2].height = 364;
  for (Sheet& sheet : sheets)
    sheet.strokes.push_back(
        Stroke{{Pos{10, 10}, Pos{100, 10}}, false, 0.2, Dash::kSolid, Role::kFrame});
  {
    QPdfWriter writer(QString::fromStdString(path));
    paint_sheets(writer, sheets);
  }
  const QString pdf = QString::fromLatin1(QByteArray::fromStdString(testing::read_bytes(path)));
  static const QRegularExpression kBox(QStringLiteral(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])"));
  std::vector<std::pair<double, double>> pages_mm;
  for (auto it = kBox.globalMatch(pdf); it.hasNext();) {
    const auto m = it.next();
    pages_mm.emplace_back(m.captured(1).toDouble() * 25.4 / 72,
                          m.captured(2).toDouble() * 25.4 / 72);
  }
  ASSERT_EQ(pages_mm.size(), 3u) << pdf.left(2000).toStdString();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(pages_mm[i].first, sheets[i].width, 0.5) << i;
    EXPECT_NEAR(pages_mm[i].second, sheets[i].height, 0.5) << i;
  }
}

}  // namespace
}  // namespace kelvara::drawing
