/*
 * Turns the selected rows of the parcel list into clipboard text and puts it on the clipboard.
 * Both builders walk list.selected_parcel_rows() in order. Each maps a row to its parcel with
 * parcel_of_row and takes the list number for row r + 1. copy_area_list picks the builder by
 * layout, then replaces the clipboard's content.
 */
#include "reports/clipboard_copy.h"

#include "core/numeric.h"
#include "core/parcel_list.h"

namespace kelvara {

std::string clipboard_text(const SurveyStore& store, const ListSelection& list, bool name_order) {
  std::string text;
  for (const std::int32_t r : list.selected_parcel_rows()) {
    const std::int32_t q = parcel_of_row(store, r);
    // The list number is asked for the one-based row r + 1, and name_order chooses which number
    // that is.
    text += fmt_fixed(list_number(store, r + 1, name_order), 6, 0);
    text += "   ";
    text += store.parcel_label[SurveyStore::idx(q)];
    text += list_area_text(store, store.parcel_area[SurveyStore::idx(q)]);
    text += "\r\n";
  }
  return text;
}

std::string clipboard_tab_text(const SurveyStore& store, const ListSelection& list,
                               bool name_order) {
  std::string text;
  for (const std::int32_t r : list.selected_parcel_rows()) {
    const std::int32_t q = parcel_of_row(store, r);
    // trim_blanks drops the padding that the width of 6 adds, so a cell holds only the digits: 12
    // becomes "12", not "    12".
    text += trim_blanks(fmt_fixed(list_number(store, r + 1, name_order), 6, 0));
    text += '\t';
    text += trim_blanks(store.parcel_label[SurveyStore::idx(q)]);
    text += '\t';
    text += trim_blanks(list_area_text(store, store.parcel_area[SurveyStore::idx(q)]));
    text += "\r\n";
  }
  return text;
}

void copy_area_list(const SurveyStore& store, const ListSelection& list, bool name_order,
                    Clipboard& clipboard, ClipboardLayout layout) {
  const std::string text = layout == ClipboardLayout::kTabs
                               ? clipboard_tab_text(store, list, name_order)
                               : clipboard_text(store, list, name_order);
  // The text is built in full before the clipboard is touched; the old content is then cleared and
  // replaced.
  clipboard.clear();
  clipboard.set_text(text);
}

}  // namespace kelvara
