#pragma once
// The plot on paper: the survey at a surveyor's scale (or fitted to the sheet) inside a frame,
// with a title block (title, scale, scale bar, date) and a north arrow. The same drawing as
// the window, so labels stay text in a PDF: selectable and searchable.
#include <QPageLayout>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/services.h"
#include "viewer/qt/map_painter.h"

class QPainter;
class QPagedPaintDevice;

namespace kelvara::viewer {

enum class Paper { kA4, kA3 };

struct SheetOptions {
  Paper paper = Paper::kA4;
  bool landscape = true;
  int scale = 0;  // the denominator: 500 for 1/500; 0 fits the survey to the sheet
  QString title;
  Date date;  // printed as the drawing's date
  std::optional<geometry::Point>
      centre;      // the survey point at the middle of the map; default its middle
  MapOptions map;  // the layers drawn; a selection in it is not printed
  std::shared_ptr<const MapLayer> map_layer;  // the registry map under the survey, if shown
};

// The scales offered, as denominators.
inline constexpr int kSheetScales[] = {100, 250, 500, 1000, 2500};

// The page layout of the sheet: the whole paper, no margins (the frame keeps its own).
QPageLayout sheet_page_layout(const SheetOptions& options);

// Paints the sheet on a device whose page layout is sheet_page_layout(options) and returns the
// scale's denominator that was used (the fitted one when options.scale is 0).
int paint_sheet(QPainter& painter, const DrawingModel& model, const SpatialIndex& index,
                const SheetOptions& options);

// The denominator that fits the bounds into a map area of the given millimetres, rounded up to
// two significant digits so that the printed scale is a plain figure.
int fitting_scale(const Bounds& bounds, double width_mm, double height_mm);

// Writes the sheet as a PDF file through the file layer (platform/file_io.h), as every PDF of
// the program: an existing file is replaced only by the complete new one, and the layer's
// refusals hold. Returns the message naming the path when it is not written.
// When stop is set and another thread stores true in it while the sheet is drawn, the document
// is dropped and nothing is written.
std::optional<std::string> write_sheet_pdf(const std::string& path, const DrawingModel& model,
                                           const SpatialIndex& index, const SheetOptions& options,
                                           int* used_scale = nullptr,
                                           const std::atomic<bool>* stop = nullptr);

// "1/2,500"
QString scale_text(int denominator);
// "2026年12月13日"
QString date_text(const Date& date);

}  // namespace kelvara::viewer
