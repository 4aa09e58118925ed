#pragma once
// The clipboard copy: the selected rows of the parcel list as plain text for pasting into
// other programs.
#include <string>

#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/services.h"

namespace kelvara {

// One line of 34 characters per selected parcel row (the total row never counts), in list
// order, each ended by CR LF: list number (6 wide), three blanks, the label as stored
// (10 characters), the area (15 wide, area_digits decimals). The list number is the display
// position in name order, the registration number otherwise. Empty when no parcel row is
// selected.
std::string clipboard_text(const SurveyStore& store, const ListSelection& list, bool name_order);

// The same rows for a spreadsheet: list number, label and area without their padding, each
// ended by a tab but the last, so that each lands in a column of its own; CR LF after a row.
std::string clipboard_tab_text(const SurveyStore& store, const ListSelection& list,
                               bool name_order);

enum class ClipboardLayout { kColumns, kTabs };

// Replaces the clipboard's content by clipboard_text (or clipboard_tab_text). The caller checks
// first that a file is loaded and a parcel row selected (check_gate), so a refused copy leaves
// the clipboard alone.
void copy_area_list(const SurveyStore& store, const ListSelection& list, bool name_order,
                    Clipboard& clipboard, ClipboardLayout layout = ClipboardLayout::kColumns);

}  // namespace kelvara
