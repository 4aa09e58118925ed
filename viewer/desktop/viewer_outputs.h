#pragma once
// What the viewer writes and prints, each as one function that a handler of the window calls
// with what the window shows: the sheet as a PDF file, on the printer or in the preview, and
// the survey for GIS or CAD. A file is chosen in the save dialog (which asks before an existing
// file is replaced) and written through the file layer on another thread, with progress and a
// cancel; the loaded survey file and the other refusals of the file layer hold. What happened
// is said in a message: information when written, a warning when not.
#include <QPageLayout>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gis_export/gis_export.h"
#include "platform/services.h"
#include "viewer/document.h"
#include "viewer/qt/print_sheet.h"
#include "viewer/spatial_index.h"

class QWidget;

namespace kelvara::viewer {

// What the window shows, held by the outputs as long as they run (the window may open another
// survey meanwhile).
struct ShownSurvey {
  std::shared_ptr<const Document> doc;
  std::shared_ptr<const SpatialIndex> index;
};

// The name first offered for a file made from the survey: beside the opened file, under its
// name; for a plot text beside the survey file it was made from (its head record), under that
// file's name; else the title made a plain file name, in no folder. suffix without its dot.
std::string output_preset(const Document& doc, std::string_view suffix);

// File > 印刷・PDF, PDF に保存: the file, then the sheet written to it. Returns the path
// written; nothing when cancelled, refused or failed (a message said why).
std::optional<std::string> save_sheet_pdf(const ShownSurvey& shown, const SheetOptions& options,
                                          Services services);

// The sheet written to path in the background, with progress and a cancel; a refusal, failure
// or cancel is said in a message. Returns whether the file was written.
bool write_pdf_file(const ShownSurvey& shown, const SheetOptions& options, const std::string& path,
                    Services services);

// File > 印刷・PDF, プレビュー or 印刷: the sheet in Qt's print preview or on a printer chosen
// in the print dialog (whose PDF output goes through write_pdf_file).
enum class SheetTarget { kPreview, kPrinter };
void print_sheet_on(const ShownSurvey& shown, const SheetOptions& options, SheetTarget target,
                    const Services& services, QWidget* parent);

// File > エクスポート once its dialog has given the format, zone and datum: the file (a folder
// for shapefiles), then every parcel and point written to it. Returns the path written.
std::optional<std::string> export_shown_survey(const ShownSurvey& shown, GisRequest request,
                                               Services services);

}  // namespace kelvara::viewer
