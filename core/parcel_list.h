#pragma once
// Parcel areas by the coordinate method, and the rows of the parcel list. Row r (0-based) of
// the list shows the parcel at display position r + 1; the last row is the total row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/survey_store.h"

namespace kelvara {

// Computes every parcel's area in display order with rounding at fixed stages, fills
// parcel_area and total_area, and returns the list rows (one per parcel, then the total row).
std::vector<std::string> build_parcel_list(SurveyStore& store, bool name_order);

// Area of parcel k by the coordinate method, signed, rounded to area_digits.
double parcel_signed_area(const SurveyStore& store, std::int32_t k);

// The area column of a list row: the area with area_digits decimals, right-aligned in 15
// characters.
std::string list_area_text(const SurveyStore& store, double area);

// The label column of a list row: the stored label in its full-width form.
std::string list_label_text(std::string_view label);

// A lot as GIS and CAD attribute tables hold it, the one form for a survey's lots and for the
// registry map's parcels, so that the two join and a search finds both: the form the registry
// map itself writes its 地番 in. Letters, digits, hyphens and blanks half-width; kana full-width
// (a half-width kana with its voiced mark becomes one character); a dash beside a digit (－, ー,
// ‐, −, ―, …) the hyphen; a branch number written with 番 or 番地 in the hyphen form (26番102
// and 26番地102 are 26-102, 26番 is 26); 第 and every other character as they are; blanks at
// either end trimmed.
std::string exchange_label_text(std::string_view label);

// The one rule of lot identity: two names (a survey's label, a registry map's 地番, a name in the
// drawing's information) name the same lot when their identities are equal. The identity is
// the exchange form above, with tabs as well as blanks trimmed: so 26-102, ２６－１０２, 26番102
// and 26番地102 are one lot, as the GIS join and the map comparison take them.
std::string lot_identity(std::string_view label);
inline bool same_lot(std::string_view a, std::string_view b) {
  return lot_identity(a) == lot_identity(b);
}

// A lot whose digits are already half-width with its branch number in the hyphen form: 26番102
// and 26番地102 become 26-102, and 26番 at the end 26. 番 after anything but a digit is kept.
std::string branch_number_form(std::string_view lot);

// The parcel (its index in file order) at display position n, 1-based.
inline std::int32_t parcel_at(const SurveyStore& store, std::int32_t n) {
  return store.parcel_order[SurveyStore::idx(n)];
}

// The parcel that row r (0-based) of the list shows.
inline std::int32_t parcel_of_row(const SurveyStore& store, std::int32_t r) {
  return parcel_at(store, r + 1);
}

// The display position of every parcel, indexed by the parcel (0 for none): the inverse of
// parcel_at.
std::vector<std::int32_t> display_positions(const SurveyStore& store);

// The list number that every output shows for display position n: the position itself in name
// order, the parcel's registration number (from its D00 record) in registration-number order.
inline std::int32_t list_number(const SurveyStore& store, std::int32_t n, bool name_order) {
  return name_order ? n : store.parcel_regno[SurveyStore::idx(parcel_at(store, n))];
}

// The parcel list as the outputs see it: how many rows it has and which are selected.
// Rows 0..row_count-2 are parcels; the last row is the total and never counts.
struct ListSelection {
  std::int32_t row_count = 0;
  std::vector<bool> selected;  // one flag per row

  static ListSelection for_rows(std::int32_t rows) {
    return ListSelection{rows, std::vector<bool>(static_cast<std::size_t>(rows), false)};
  }
  bool empty() const { return row_count == 0; }
  bool is_selected(std::int32_t row) const {
    return row >= 0 && row < static_cast<std::int32_t>(selected.size()) &&
           selected[static_cast<std::size_t>(row)];
  }
  // Whether any parcel row (not the total row) is selected.
  bool any_parcel_selected() const;
  // The selected parcel rows, top to bottom.
  std::vector<std::int32_t> selected_parcel_rows() const;
  void select_all_parcels();
  void clear_parcels();
};

// A typed lot name in the form the load stores a parcel name (half-width form, cut to the
// stored length), trimmed of blanks: so a name typed as the file or the list spells it, in
// full-width characters or not, compares with the stored labels trimmed of blanks. The window's
// name box and the viewer's lot filter both look for names through it.
std::string lot_name_key(std::string_view typed);

// Selects every parcel row whose label, trimmed of blanks, equals lot_name_key(name): the name
// as the list shows it finds its rows. Other rows keep their state. Returns how many rows
// matched.
std::int32_t select_by_name(const SurveyStore& store, ListSelection& list, std::string_view name);

// Blanks trimmed from both ends (only U+0020).
std::string_view trim_blanks(std::string_view text);

}  // namespace kelvara
