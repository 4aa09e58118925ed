#pragma once
// The area list file: every parcel of the loaded file as one comma-separated line (list number,
// label, area), for use in other programs. The selection in the parcel list plays no part.
#include <optional>
#include <string>

#include "core/survey_store.h"
#include "platform/services.h"
#include "platform/text_file_dialog.h"

namespace kelvara {

// The file's text (UTF-8): display positions 1 to parcel_count in order, each line
//   list number (6 wide) "," label "," area (15 wide, area_digits decimals)
// with every half-width blank removed and ended by CR LF. The list number is the display
// position in name order, the registration number otherwise.
std::string area_list_file_text(const SurveyStore& store, bool name_order);

// Asks for the file through the dialog and writes the text (CP932, CR LF) to it; an existing
// file is replaced only by a complete new one. A cancelled choice writes nothing and says
// nothing; a file that cannot be written is reported through messages with its path.
// The caller checks that a file is loaded first. Returns true when the file was written.
bool write_area_list_file(const SurveyStore& store, bool name_order, FileChooser& files,
                          MessageBox& messages, TextFileDialog& dialog);

}  // namespace kelvara
