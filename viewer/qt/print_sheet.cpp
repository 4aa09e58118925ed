/*
 * Lays out a printed sheet and writes it as a PDF. paint_sheet derives the frame, the title block
 * at its foot and the map area inside it from the paper size in millimetres, and picks a scale
 * when none is given. It then paints the map through MapPainter at that scale and draws the north
 * arrow, the frame and the title block's name, scale with bar, and date. write_sheet_pdf opens the
 * PDF through PdfFile, paints one sheet, and returns what finish gives for success or failure.
 */
#include "viewer/qt/print_sheet.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "platform/qt/pdf_file.h"

namespace kelvara::viewer {
namespace {

constexpr double kMarginMm = 10;      // paper edge to frame
constexpr double kTitleBlockMm = 16;  // height of the title block at the foot of the frame
constexpr double kMapInsetMm = 2;     // frame to the map's clip
constexpr int kPdfResolution = 1200;  // dots per inch of the PDF's coordinates

}  // namespace

QString scale_text(int denominator) {
  // English grouping adds thousands separators, as in 1/2,500.
  return QStringLiteral("1/") + QLocale(QLocale::English).toString(denominator);
}

QString date_text(const Date& date) {
  return QStringLiteral("%1年%2月%3日").arg(date.year).arg(date.month).arg(date.day);
}

QPageLayout sheet_page_layout(const SheetOptions& options) {
  // The margins are zero because the sheet draws its own 10 mm margin, so the page rectangle is
  // the whole paper.
  return QPageLayout(QPageSize(options.paper == Paper::kA3 ? QPageSize::A3 : QPageSize::A4),
                     options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

int fitting_scale(const Bounds& bounds, double width_mm, double height_mm) {
  // An empty survey prints at 1/500.
  if (bounds.empty()) return 500;
  // Metres per millimetre of paper, times 1000, is the denominator; keep 5 % of room.
  const double need =
      std::max(bounds.width() / width_mm, bounds.height() / height_mm) * 1000 * 1.05;
  // A box 180 by 90 m in a 250 by 170 mm map area needs max(0.72, 0.53) × 1000 × 1.05 = 756. The
  // power is 10, so 756 rounds up to 760. A need of 1 or less, or NaN, gives 1.
  if (!(need > 1)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(need)) - 1);
  // Rounding up to two significant digits keeps the box inside the area. The 1e-9 stops an exact
  // 760 from becoming 770 through float error, and the 2e9 cap keeps the cast inside int.
  const double rounded = std::ceil(need / power - 1e-9) * power;
  return static_cast<int>(std::min(rounded, 2.0e9));
}

int paint_sheet(QPainter& painter, const DrawingModel& model, const SpatialIndex& index,
                const SheetOptions& options) {
  const MapStyle style = MapStyle::for_device(*painter.device());
  // Every length is device units derived from paper millimetres through style.mm, so the layout is
  // the same at any resolution.
  const QSizeF paper_mm = sheet_page_layout(options).fullRect(QPageLayout::Millimeter).size();
  const auto mm = [&](double v) { return style.mm(v); };

  // The frame lies 10 mm inside the paper edge. The title block is the frame's bottom 16 mm, and
  // the map area is the rest above it, inset a further 2 mm.
  const QRectF frame(mm(kMarginMm), mm(kMarginMm), mm(paper_mm.width() - 2 * kMarginMm),
                     mm(paper_mm.height() - 2 * kMarginMm));
  const QRectF block(frame.left(), frame.bottom() - mm(kTitleBlockMm), frame.width(),
                     mm(kTitleBlockMm));
  const QRectF map_area =
      QRectF(frame.left(), frame.top(), frame.width(), frame.height() - block.height())
          .adjusted(mm(kMapInsetMm), mm(kMapInsetMm), -mm(kMapInsetMm), -mm(kMapInsetMm));

  const int scale = options.scale > 0 ? options.scale
                                      : fitting_scale(model.bounds, map_area.width() / style.per_mm,
                                                      map_area.height() / style.per_mm);
  // Device units per metre: at 1/500, one metre is 2 mm of paper.
  const double per_metre = style.per_mm * 1000.0 / scale;
  // With no chosen centre, the sheet centres on the survey's bounds.
  const MapTransform view(map_area, options.centre.value_or(model.bounds.centre()), per_metre);

  painter.save();
  // What the map shows, the registry map under the survey too; the selection and the
  // comparison's arrows mark the screen only, not the drawing.
  MapPainter map(model, index, options.map_layer.get());
  // paint clips to the map area and restores the painter afterwards, so the frame and title block
  // drawn next are not clipped.
  map.paint(painter, view, options.map);

  // North arrow over the map's top-right corner, on a white ground.
  const QRectF north(map_area.right() - mm(14), map_area.top() + mm(2), mm(12), mm(16));
  // The ground is opaque white, so the arrow stands clear of the map lines beneath it.
  painter.fillRect(north, Qt::white);
  MapPainter::paint_north_arrow(painter, QPointF(north.center().x(), north.top() + mm(1)), mm(14));

  // Frame and title block.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, mm(0.5)));
  painter.drawRect(frame);
  painter.setPen(QPen(Qt::black, mm(0.3)));
  painter.drawLine(block.topLeft(), block.topRight());
  // The block splits into 52% for the title, 30% for the scale and the rest for the date, with a
  // rule between each pair of cells.
  const double title_width = block.width() * 0.52;
  const double scale_width = block.width() * 0.30;
  const QRectF title_cell(block.left(), block.top(), title_width, block.height());
  const QRectF scale_cell(title_cell.right(), block.top(), scale_width, block.height());
  const QRectF date_cell(scale_cell.right(), block.top(), block.right() - scale_cell.right(),
                         block.height());
  painter.drawLine(scale_cell.topLeft(), scale_cell.bottomLeft());
  painter.drawLine(date_cell.topLeft(), date_cell.bottomLeft());

  const QFont caption = map_font(6.5);
  const QFont title_font = map_font(13, true);
  const QFont value_font = map_font(10);
  // Draws a small grey caption in a cell's top-left corner, then leaves the pen black for the
  // value that follows.
  const auto caption_at = [&](const QRectF& cell, const QString& text) {
    painter.setFont(caption);
    painter.setPen(QColor(80, 80, 80));
    painter.drawText(cell.adjusted(mm(1.5), mm(1), 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    painter.setPen(Qt::black);
  };
  caption_at(title_cell, QStringLiteral("件名"));
  painter.setFont(title_font);
  const QFontMetricsF title_metrics(title_font, painter.device());
  const QRectF title_text = title_cell.adjusted(mm(3), mm(4), -mm(3), 0);
  // A long title is shortened in the middle to the cell's width, keeping its start and end.
  painter.drawText(title_text, Qt::AlignLeft | Qt::AlignVCenter,
                   title_metrics.elidedText(options.title, Qt::ElideMiddle, title_text.width()));

  caption_at(scale_cell, QStringLiteral("縮尺"));
  painter.setFont(value_font);
  const QRectF scale_value = scale_cell.adjusted(mm(3), mm(4), 0, 0);
  painter.drawText(scale_value, Qt::AlignLeft | Qt::AlignVCenter, scale_text(scale));
  const QFontMetricsF value_metrics(value_font, painter.device());
  // The bar starts 5 mm after the scale text and aims to end 6 mm short of the cell's right edge,
  // but never aims at less than 10 mm.
  const double bar_left =
      scale_value.left() + value_metrics.horizontalAdvance(scale_text(scale)) + mm(5);
  MapPainter::paint_scale_bar(painter, QPointF(bar_left, block.bottom() - mm(4.5)), per_metre,
                              std::max(scale_cell.right() - bar_left - mm(6), mm(10)), style);

  caption_at(date_cell, QStringLiteral("作成日"));
  painter.setFont(value_font);
  painter.drawText(date_cell.adjusted(mm(3), mm(4), 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   date_text(options.date));
  painter.restore();
  // The scale actually used is returned, so a caller that asked for a fitted scale learns its
  // value.
  return scale;
}

std::optional<std::string> write_sheet_pdf(const std::string& path, const DrawingModel& model,
                                           const SpatialIndex& index, const SheetOptions& options,
                                           int* used_scale, const std::atomic<bool>* stop) {
  PdfFile pdf;
  // A refusal from open is returned unchanged, and nothing is painted.
  if (auto refused = pdf.open(path, sheet_page_layout(options), kPdfResolution)) return refused;
  QPdfWriter* writer = pdf.device();
  writer->setTitle(options.title);
  writer->setCreator(QStringLiteral("tolvexmini"));
  QPainter painter;
  // If begin fails, nothing is painted, used_scale is left untouched and finish receives false.
  bool complete = painter.begin(writer);
  if (complete) {
    const int scale = paint_sheet(painter, model, index, options);
    if (used_scale != nullptr) *used_scale = scale;
    complete = painter.end();
  }
  // A stop that has been requested also marks the file incomplete, even though painting has
  // already run.
  if (stop != nullptr && stop->load()) complete = false;
  return pdf.finish(complete);
}

}  // namespace kelvara::viewer
