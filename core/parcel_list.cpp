#include "core/parcel_list.h"

#include <cmath>

#include "core/numeric.h"
#include "platform/utf8.h"

namespace kelvara {
namespace {

double r3(double v) {
  round_half_up(v, 3);
  return v;
}
double r6(double v) {
  round_half_up(v, 6);
  return v;
}

// Total row caption: 合 and 計 spread over the list number and label columns.
constexpr std::string_view kTotalCaption = "  合 計               ";

}  // namespace

double parcel_signed_area(const SurveyStore& store, std::int32_t k) {
  const std::int32_t first = store.parcel_first[SurveyStore::idx(k)];
  const std::int32_t m = store.vertex_count(k);
  if (m < 3) return 0;
  const auto x = [&](std::int32_t j) {
    return store.pt_x[SurveyStore::idx(store.vertex_pt[SurveyStore::idx(first + j - 1)])];
  };
  const auto y = [&](std::int32_t j) {
    return store.pt_y[SurveyStore::idx(store.vertex_pt[SurveyStore::idx(first + j - 1)])];
  };
  // Each edge contributes (x of its end - x of its start) x (y of its start + y of its end);
  // differences and sums are rounded to the millimetre, products and the running sum to six
  // decimals, exactly as the hand calculation on the sheet does.
  double s = 0;
  for (std::int32_t j = 1; j < m; ++j) {
    const double d = r3(x(j + 1) - x(j));
    const double sum = r3(y(j) + y(j + 1));
    s = r6(s + r6(d * sum));
  }
  const double d = r3(x(1) - x(m));
  const double sum = r3(y(m) + y(1));
  const double closing = r6(d * sum);
  double area = (s + closing) / 2;  // the sum is not rounded before the halving
  round_half_up(area, store.area_digits);
  return area;
}

std::string list_area_text(const SurveyStore& store, double area) {
  return fmt_fixed(area, 15, store.area_digits);
}

std::string list_label_text(std::string_view label) { return to_wide(label); }

std::string branch_number_form(std::string_view lot) {
  std::string plain;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < lot.size();) {
    const std::string_view rest = lot.substr(i);
    const std::size_t word = rest.starts_with("番地") ? 6 : rest.starts_with("番") ? 3 : 0;
    if (word > 0 && !plain.empty() && digit(plain.back())) {
      const bool more = i + word < lot.size() && digit(lot[i + word]);
      if (more) plain += '-';
      if (more || i + word == lot.size()) {
        i += word;
        continue;
      }
    }
    plain += lot[i++];
  }
  return plain;
}

std::string exchange_label_text(std::string_view label) {
  // Through the full-width form first: it joins a half-width kana and its voiced mark into one
  // character; then the letters, digits and signs back to their half-width form.
  const std::string wide = to_wide(label);
  std::u32string chars;
  for (std::size_t i = 0; i < wide.size();) {
    char32_t c = utf8::next(wide, i);
    if (c >= 0xFF01 && c <= 0xFF5E) {
      c = c - 0xFF01 + 0x21;
    } else if (c == 0x3000) {
      c = ' ';
    }
    chars.push_back(c);
  }
  // A dash (or the long vowel mark a person types for one) beside a digit is the hyphen of a
  // branch number; after a kana the long vowel mark is part of the word.
  const auto digit = [&](std::size_t k) {
    return k < chars.size() && chars[k] >= '0' && chars[k] <= '9';
  };
  const auto dash = [](char32_t c) {
    return (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0x30FC || c == 0xFF70;
  };
  std::string narrow;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const bool hyphen = dash(chars[k]) && ((k > 0 && digit(k - 1)) || digit(k + 1));
    utf8::append(narrow, hyphen ? U'-' : chars[k]);
  }
  return branch_number_form(trim_blanks(narrow));
}

std::string lot_identity(std::string_view label) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!label.empty() && blank(label.front())) label.remove_prefix(1);
  while (!label.empty() && blank(label.back())) label.remove_suffix(1);
  return exchange_label_text(label);
}

std::vector<std::string> build_parcel_list(SurveyStore& store, bool name_order) {
  std::vector<std::string> rows;
  rows.reserve(SurveyStore::idx(store.parcel_count) + 1);
  double total = 0;
  for (std::int32_t n = 1; n <= store.parcel_count; ++n) {
    const std::int32_t k = parcel_at(store, n);
    const double area = std::fabs(parcel_signed_area(store, k));
    store.parcel_area[SurveyStore::idx(k)] = area;
    total += area;
    rows.push_back(fmt_fixed(list_number(store, n, name_order), 6, 0) + " " +
                   list_label_text(store.parcel_label[SurveyStore::idx(k)]) +
                   list_area_text(store, area));
  }
  rows.push_back(std::string(kTotalCaption) + fmt_fixed(total, 20, store.area_digits));
  store.total_area = total;
  return rows;
}

std::vector<std::int32_t> display_positions(const SurveyStore& store) {
  std::vector<std::int32_t> position(SurveyStore::idx(store.parcel_count) + 1, 0);
  for (std::int32_t n = 1; n <= store.parcel_count; ++n) {
    position[SurveyStore::idx(parcel_at(store, n))] = n;
  }
  return position;
}

bool ListSelection::any_parcel_selected() const {
  for (std::int32_t r = 0; r + 1 < row_count; ++r) {
    if (is_selected(r)) return true;
  }
  return false;
}

std::vector<std::int32_t> ListSelection::selected_parcel_rows() const {
  std::vector<std::int32_t> rows;
  for (std::int32_t r = 0; r + 1 < row_count; ++r) {
    if (is_selected(r)) rows.push_back(r);
  }
  return rows;
}

void ListSelection::select_all_parcels() {
  selected.resize(static_cast<std::size_t>(row_count), false);
  for (std::int32_t r = 0; r + 1 < row_count; ++r) selected[static_cast<std::size_t>(r)] = true;
}

void ListSelection::clear_parcels() {
  selected.resize(static_cast<std::size_t>(row_count), false);
  for (std::int32_t r = 0; r + 1 < row_count; ++r) selected[static_cast<std::size_t>(r)] = false;
}

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string lot_name_key(std::string_view typed) {
  // The typed name goes through what the load does to a parcel name (half-width form, cut to
  // the stored length), so that the name as the list shows it, in full-width characters,
  // finds its rows.
  const std::string stored_form =
      utf8::take_padded(to_narrow(trim_blanks(typed)), SurveyStore::kLabelLength);
  return std::string(trim_blanks(stored_form));
}

std::int32_t select_by_name(const SurveyStore& store, ListSelection& list, std::string_view name) {
  const std::string wanted = lot_name_key(name);
  list.selected.resize(static_cast<std::size_t>(list.row_count), false);
  std::int32_t matched = 0;
  for (std::int32_t r = 0; r < store.parcel_count && r + 1 < list.row_count; ++r) {
    const auto k = parcel_of_row(store, r);
    if (trim_blanks(store.parcel_label[SurveyStore::idx(k)]) == wanted) {
      list.selected[static_cast<std::size_t>(r)] = true;
      ++matched;
    }
  }
  return matched;
}

}  // namespace kelvara
