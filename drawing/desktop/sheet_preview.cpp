/*
 * Shows one sheet of a laid-out set at a time: a grey field, the page fitted inside a 10-pixel
 * margin, a faint shadow and a white page with the sheet painted on it. set_sheets replaces the
 * set and show_sheet picks the sheet; both keep the index in range and ask for a repaint.
 */
#include "drawing/desktop/sheet_preview.h"

#include <QPainter>
#include <algorithm>

#include "drawing/qt/sheet_painter.h"

namespace kelvara::drawing {

SheetPreview::SheetPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("preview"));
  setMinimumSize(360, 260);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SheetPreview::set_sheets(std::vector<Sheet> sheets) {
  sheets_ = std::move(sheets);
  // The shown index survives a new set where it can: showing sheet 3 of 5, a new set of 2 shows
  // sheet 1. An empty set gives 0, which paintEvent never uses.
  shown_ = std::clamp(shown_, 0, std::max(0, static_cast<int>(sheets_.size()) - 1));
  update();
}

void SheetPreview::show_sheet(int index) {
  shown_ = std::clamp(index, 0, std::max(0, static_cast<int>(sheets_.size()) - 1));
  update();
}

void SheetPreview::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Mid));
  if (sheets_.empty()) {
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("図面にできる画地がありません"));
    return;
  }
  const Sheet& sheet = sheets_[static_cast<std::size_t>(shown_)];
  const QRectF page = fit_page(sheet, QRectF(rect()).adjusted(10, 10, -10, -10));
  painter.fillRect(page.translated(3, 3), QColor(0, 0, 0, 60));  // the paper's shadow
  painter.fillRect(page, Qt::white);
  paint_sheet(painter, sheet, page);
}

}  // namespace kelvara::drawing
