#pragma once
// The plot: a SIMA-like text of the selected parcels and the points near them, handed to the
// external viewer tolvex through the clipboard.
#include <string>

#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/services.h"

namespace kelvara {

// The message when neither viewer is in folder: it names both programs and the folder, and
// says that the plot text is on the clipboard all the same.
std::string viewer_not_found_message(const std::string& folder);

// The plot text: its head lines end in CR LF, every other line in LF alone. Points keep their
// own numbers, parcels are numbered from 1, and numbers carry no padding or trailing zeros.
// Marks the points as the SIMA export does; every mark 4 is back to 1 when it returns.
std::string plot_text(const SurveyStore& store, const ListSelection& list,
                      const MainSettings& settings);

// The plot command after the window's gate: the text goes on the clipboard in place of what it
// held, then the viewer in the program's own folder is started (tolvex, else tolvexmini).
void plot_selected_parcels(const SurveyStore& store, const ListSelection& list,
                           const MainSettings& settings, const Services& services);

}  // namespace kelvara
