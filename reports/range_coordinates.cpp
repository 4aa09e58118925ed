#include "reports/range_coordinates.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/marks.h"
#include "core/numeric.h"
#include "core/utf8.h"
#include "reports/print_common.h"

namespace kelvara {
namespace {

constexpr const char* kHeading = "番 号 　  名　称　　　　　          Ｘ　　　     Ｙ";
constexpr const char* kNothingFound = "近くの座標を検索しましたが、範囲内には見つかりませんでした";

// Whether candidate c lies within range of point p. The two difference tests only spare the
// square root for pairs that are far apart on one side; the distance decides.
bool within_range(const SurveyStore& store, std::int32_t p, std::int32_t c, double range) {
  const double dx = store.pt_x[SurveyStore::idx(p)] - store.pt_x[SurveyStore::idx(c)];
  const double dy = store.pt_y[SurveyStore::idx(p)] - store.pt_y[SurveyStore::idx(c)];
  if (!(dx < range) || !(dy < range)) return false;
  return std::sqrt(dx * dx + dy * dy) < range;
}

// Whether slots 1..max_point_no of the X index hold every point with coordinates exactly once,
// each with its X as a 32-bit float, finite and in descending order. A load always leaves it
// so; anything else (a data set filled by other means) falls back to the pair comparison.
bool x_index_usable(const SurveyStore& store) {
  const std::int32_t n = store.max_point_no;
  if (n < 0 || store.xsort_x.size() <= SurveyStore::idx(n) ||
      store.xsort_pt.size() <= SurveyStore::idx(n) || store.pt_x.size() <= SurveyStore::idx(n)) {
    return false;
  }
  std::vector<bool> seen(SurveyStore::idx(n) + 1, false);
  for (std::int32_t i = 1; i <= n; ++i) {
    const float f = store.xsort_x[SurveyStore::idx(i)];
    if (!std::isfinite(f)) return false;
    if (i > 1 && f > store.xsort_x[SurveyStore::idx(i - 1)]) return false;
    const std::int32_t q = store.xsort_pt[SurveyStore::idx(i)];
    if (q < 0 || q > n) return false;
    if (q == 0) continue;
    if (seen[SurveyStore::idx(q)]) return false;
    seen[SurveyStore::idx(q)] = true;
    if (static_cast<float>(store.pt_x[SurveyStore::idx(q)]) != f) return false;
  }
  for (std::int32_t q = 1; q <= n; ++q) {
    if (store.pt_state[SurveyStore::idx(q)] != kNoCoordinate && !seen[SurveyStore::idx(q)]) {
      return false;
    }
  }
  return true;
}

// Every candidate near point p, found by walking the slots whose indexed X lies within the
// range of p's X. The index holds X as 32-bit floats, which may differ from the exact X by up
// to 2^-24 of its magnitude; the window is widened by more than that (and by a little more
// for the rounding of the double differences), and the exact distance decides.
bool mark_near_by_index(SurveyStore& store, std::int32_t p, bool exclude, double range) {
  const double xp = store.pt_x[SurveyStore::idx(p)];
  const auto first = store.xsort_x.begin() + 1;
  const auto end = store.xsort_x.begin() + store.max_point_no + 1;
  bool found = false;
  const auto visit = [&](std::ptrdiff_t slot) {
    const std::int32_t c = store.xsort_pt[static_cast<std::size_t>(slot)];
    if (c > 0 && is_range_candidate(store, c, exclude) && within_range(store, p, c, range)) {
      store.pt_state[SurveyStore::idx(c)] = kFoundInRange;
      found = true;
    }
  };
  if (!std::isfinite(xp)) {
    // No window can be placed around an infinite X; such a point is compared with all.
    for (auto it = first; it != end; ++it) visit(it - store.xsort_x.begin());
    return found;
  }
  const double margin = range * 1e-12 + (std::fabs(xp) + 2 * range) * 0x1p-23 + 1e-30;
  const double high = xp + range + margin;
  const double low = xp - range - margin;
  auto it = std::partition_point(first, end, [high](float f) { return double{f} > high; });
  for (; it != end && double{*it} >= low; ++it) visit(it - store.xsort_x.begin());
  return found;
}

std::string point_line(const SurveyStore& store, std::int32_t p) {
  const auto i = SurveyStore::idx(p);
  return fmt_fixed(p, 5, 0) + "  " + to_wide(utf8::take_padded(store.pt_name[i], 12)) +
         fmt_fixed(store.pt_x[i], 14, 3) + fmt_fixed(store.pt_y[i], 14, 3);
}

}  // namespace

bool mark_points_in_range_by_pairs(SurveyStore& store, bool exclude_parcel_points,
                                   double range) {
  std::vector<std::int32_t> candidates;
  for (std::int32_t c = 1; c <= store.max_point_no; ++c) {
    if (is_range_candidate(store, c, exclude_parcel_points)) candidates.push_back(c);
  }
  bool found = false;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (store.pt_state[SurveyStore::idx(p)] != kSelectedBoundary) continue;
    for (const std::int32_t c : candidates) {
      if (within_range(store, p, c, range)) {
        store.pt_state[SurveyStore::idx(c)] = kFoundInRange;
        found = true;
      }
    }
  }
  return found;
}

bool mark_points_in_range(SurveyStore& store, bool exclude_parcel_points, double range) {
  // No distance is less than a range of 0, a negative one or one that is no number.
  if (!(range > 0)) return false;
  if (!x_index_usable(store)) {
    return mark_points_in_range_by_pairs(store, exclude_parcel_points, range);
  }
  bool found = false;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (store.pt_state[SurveyStore::idx(p)] != kSelectedBoundary) continue;
    found = mark_near_by_index(store, p, exclude_parcel_points, range) || found;
  }
  return found;
}

bool print_range_coordinates(SurveyStore& store, const ListSelection& list,
                             const MainSettings& settings, PrinterSurface& printer,
                             MessageBox& messages) {
  mark_boundary_points(store, list);
  const double range = leading_number(settings.range_text);
  if (!mark_points_in_range(store, settings.exclude_parcel_points, range)) {
    messages.show(kNothingFound);
    return false;
  }

  const std::int32_t capacity = page_capacity(kRangeCoordinatesReport, prtsize(printer));
  std::int32_t lines = 0;
  printer.set_font_size(kReportFontSize);
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    std::int32_t& state = store.pt_state[SurveyStore::idx(p)];
    if (state != kSelectedBoundary && state != kFoundInRange) continue;
    if (lines == 0) {
      printer.set_font_name(kReportFace);
      printer.set_font_size(kReportFontSize);
      printer.set_current_y(kReportTop);
      printer.print_line("");
      printer.set_current_x(kReportLeft);
      printer.print_line(kHeading);
      printer_gap(printer);
      lines = 2;
    }
    printer.set_current_x(kReportLeft);
    printer.set_font_size(kReportFontSize);
    printer.print_line(point_line(store, p));
    printer_gap(printer);
    ++lines;
    // A point found for this run only goes back to an ordinary loaded point.
    if (state == kFoundInRange) state = kLoaded;
    if (lines == capacity) {
      printer.new_page();
      lines = 0;
    }
  }
  printer.end_doc();
  return true;
}

}  // namespace kelvara
