#pragma once
// The precision management text file: the land-category tally as comma-separated lines (label,
// parcels, area), a total line and the outer-boundary area entered by the user, for other
// programs to take up. Numbers are written in their plain general form (350.75, 50).
#include <string>
#include <string_view>

#include "core/survey_store.h"
#include "platform/services.h"
#include "platform/text_file_dialog.h"

namespace kelvara {

// The input box's default answer: the total area of the loaded parcels.
std::string outer_area_default(const SurveyStore& store);

// The file's whole text (UTF-8, every line ended by CR LF) for the answer typed in the input
// box: the outer area written is the number the answer begins with (0 when it begins with
// none); an empty answer (a cancelled box) gives a file of one empty line.
std::string precision_text(const SurveyStore& store, std::string_view answer);

// Asks for the outer area, then for the file (the shared text-file dialog), and writes it.
// A file that cannot be written is reported with a message naming it, and an existing file
// is then left as it was.
void write_precision_text(const SurveyStore& store, const Services& services,
                          TextFileDialog& dialog);

}  // namespace kelvara
