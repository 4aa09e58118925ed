#pragma once
// A sheet of the drawing on a QPainter, as the files draw it: every line, circle and text of
// the display list where the list puts it, in millimetres mapped onto a rectangle of the
// device. The dialog's preview paints into a part of a widget, the printer onto the whole
// paper (B4, the sheet's orientation).
#include <QPageLayout>
#include <QRectF>
#include <vector>

#include "drawing/sheet.h"

class QPagedPaintDevice;
class QPainter;

namespace kelvara::drawing {

// The paper of a sheet: B4 in the sheet's orientation, no margins (the sheet keeps its own).
QPageLayout sheet_page_layout(const Sheet& sheet);

// Paints the sheet so that its page fills target (device coordinates; the caller keeps the
// page's proportions). The page itself is not filled: the preview paints white paper first.
void paint_sheet(QPainter& painter, const Sheet& sheet, const QRectF& target);

// Every sheet of the set on a paged device (a printer), a page each, each page B4 in its sheet's
// orientation. The device must not be painted on yet; nothing happens for no sheets.
void paint_sheets(QPagedPaintDevice& device, const std::vector<Sheet>& sheets);

// The largest rectangle of the sheet's proportions centred in area.
QRectF fit_page(const Sheet& sheet, const QRectF& area);

}  // namespace kelvara::drawing
