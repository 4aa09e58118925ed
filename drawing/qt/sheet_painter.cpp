#include "drawing/qt/sheet_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

#include "drawing/writers.h"

namespace kelvara::drawing {
namespace {

// Texts are shaped at this pixel size and scaled to their box: the box's height is the em, and
// a line is stretched or narrowed to the box's width, as the files do it.
constexpr int kShapedPixels = 200;

QString to_q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Dash patterns in millimetres (drawn, gap, ...), as the display list defines them.
QList<qreal> dash_mm(Dash dash) {
  QList<qreal> mm;
  for (const double length : dash_lengths(dash)) mm << length;
  return mm;
}

}  // namespace

QPageLayout sheet_page_layout(const Sheet& sheet) {
  return QPageLayout(QPageSize(QPageSize::JisB4),
                     sheet.portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QRectF fit_page(const Sheet& sheet, const QRectF& area) {
  if (sheet.width <= 0 || sheet.height <= 0 || area.isEmpty()) return {};
  const double k = std::min(area.width() / sheet.width, area.height() / sheet.height);
  const QSizeF size(sheet.width * k, sheet.height * k);
  return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void paint_sheet(QPainter& painter, const Sheet& sheet, const QRectF& target) {
  if (sheet.width <= 0 || target.isEmpty()) return;
  const double k = target.width() / sheet.width;  // device units per millimetre
  const auto at = [&](const Pos& p) {
    return QPointF(target.left() + p.x * k, target.top() + p.y * k);
  };
  // A line is never thinner than one device pixel: finer than that a screen or a coarse
  // printer would drop it. On paper at printing resolutions the list's own width holds.
  const auto pen = [&](double width_mm, Dash dash) {
    QPen p(Qt::black, std::max(width_mm * k, 1.0), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const QList<qreal> mm = dash_mm(dash);
    if (!mm.isEmpty()) {
      QList<qreal> pattern;
      for (const qreal length : mm) pattern << length * k / p.widthF();
      p.setDashPattern(pattern);
    }
    return p;
  };

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  for (const Stroke& stroke : sheet.strokes) {
    if (stroke.points.size() < 2) continue;
    QPolygonF line;
    for (const Pos& p : stroke.points) line << at(p);
    painter.setPen(pen(stroke.width, stroke.dash));
    if (stroke.closed) {
      painter.drawPolygon(line);
    } else {
      painter.drawPolyline(line);
    }
  }
  for (const Circle& circle : sheet.circles) {
    painter.setPen(pen(circle.width, Dash::kSolid));
    painter.setBrush(circle.filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
    painter.drawEllipse(at(circle.centre), circle.radius * k, circle.radius * k);
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(Qt::black);

  QFont font(QString::fromUtf8(kDrawingFace));
  font.setPixelSize(kShapedPixels);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  painter.setFont(font);
  const QFontMetricsF metrics(font, painter.device());
  for (const Text& text : sheet.texts) {
    if (text.text.empty() || text.size <= 0) continue;
    const QString line = to_q(text.text);
    const double natural = metrics.horizontalAdvance(line);
    const double box = text_width(text.text, text.size) * k;
    if (natural <= 0 || box <= 0) continue;
    painter.save();
    painter.translate(at(baseline_start(text)));
    painter.rotate(-text.angle);  // counter-clockwise on a page whose y runs down
    painter.scale(box / natural, text.size * k / kShapedPixels);
    painter.drawText(QPointF(0, 0), line);
    painter.restore();
  }
  painter.restore();
}

void paint_sheets(QPagedPaintDevice& device, const std::vector<Sheet>& sheets) {
  if (sheets.empty()) return;
  device.setPageLayout(sheet_page_layout(sheets.front()));
  QPainter painter(&device);
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (i > 0) {
      device.setPageLayout(sheet_page_layout(sheets[i]));
      device.newPage();
    }
    // The whole paper in device units: the layout has no margins.
    const QRectF paper(QPointF(0, 0), QSizeF(device.width(), device.height()));
    paint_sheet(painter, sheets[i], paper);
  }
}

}  // namespace kelvara::drawing
