#pragma once
// What the drawing dialog does, each a function that a handler calls with what the dialog's
// controls say: the information read from the file beside the survey and saved back, the
// sheets laid out, and the sheets written as PDF or TIFF or printed. Files are chosen in the
// save dialog (which asks before an existing file is replaced; it starts beside the survey under
// the survey's name) and written through the file layer. Nothing is written or printed while an
// item the registry asks for is missing, unless the sheets are a draft; the message lists what
// is missing by its Japanese name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/info.h"
#include "drawing/layout.h"
#include "platform/fonts.h"
#include "platform/services.h"

class QWidget;

namespace kelvara::drawing {

// The survey the drawing is made from: its file (for the information file and the names
// offered for the outputs; empty for a text without a file) and the lots drawn.
struct DrawingSubject {
  std::string survey_path;
  DrawingInput input;
  std::vector<std::string> unknown_lots;  // names given that match no lot of the survey
};

// The information as the dialog starts with it: read from the file beside the survey when
// there is one; the date of drawing is today's when the file gives none.
struct StartingInfo {
  DrawingInfo info;
  std::string path;     // the information file (empty without a survey file)
  bool exists = false;  // the file was there
  std::string error;    // why the file could not be read (its fields then start empty)
};
StartingInfo starting_info(const std::string& survey_path, const Clock& clock);

// The information as it stands in the dialog, and how the sheets are laid out.
struct DrawingRequest {
  DrawingInfo info;
  LayoutOptions options;
};

// Saves the information to its file beside the survey. A file that could not be read when the
// dialog opened is replaced only after the user agreed (its text would be lost). True when the
// file holds the information now; a failure is said in a message.
bool save_info_file(StartingInfo& file, const DrawingInfo& info, const Services& services);

// The name first offered for a drawing file: NAME_地積測量図.pdf beside NAME.SIM, or the bare
// name without a survey file. suffix without its dot.
std::string drawing_file_preset(const std::string& survey_path, std::string_view suffix);

// The message that refuses an output because of what is missing; empty when nothing is.
std::string missing_message(const Layout& layout);

enum class DrawingTarget { kPdf, kTiff };

// The PDF or TIFF button: the information saved, the file chosen, the sheets laid out and
// written. Returns the path written; nothing when cancelled, refused or failed (a message said
// why; a written file is reported with its sheets and scale).
std::optional<std::string> save_drawing(const DrawingSubject& subject, StartingInfo& info_file,
                                        const DrawingRequest& request, DrawingTarget target,
                                        const Services& services, FontFinder& fonts);

// The print button: the information saved, then the print dialog (B4, the sheets'
// orientation), every sheet of the set on the printer chosen; the dialog's own PDF output is
// written as the PDF button writes it.
void print_drawing(const DrawingSubject& subject, StartingInfo& info_file,
                   const DrawingRequest& request, const Services& services, FontFinder& fonts,
                   QWidget* parent);

}  // namespace kelvara::drawing
