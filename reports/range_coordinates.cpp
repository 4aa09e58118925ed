#include "reports/range_coordinates.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/gates.h"
#include "core/marks.h"
#include "core/numeric.h"
#include "core/ordering.h"
#include "platform/text_file.h"
#include "platform/utf8.h"
#include "reports/print_common.h"

namespace kelvara {
namespace {

constexpr const char* kHeading = "番 号 　  名　称　　　　　          Ｘ　　　     Ｙ";
constexpr const char* kNothingFound = "近くの座標を検索しましたが、範囲内には見つかりませんでした";

// Whether a candidate at (xc, yc) lies within range of a point at (xp, yp). The two
// difference tests only spare the square root for pairs that are far apart on one side; the
// distance decides.
bool within_range(double xp, double yp, double xc, double yc, double range) {
  const double dx = xp - xc;
  const double dy = yp - yc;
  if (!(dx < range) || !(dy < range)) return false;
  return std::sqrt(dx * dx + dy * dy) < range;
}

}  // namespace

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

namespace {

// A range candidate in the order of the X index, with its indexed X (a 32-bit float) and its
// exact coordinates side by side, so that a window of the index is read as one run of memory.
struct IndexedCandidate {
  float key;
  std::int32_t point;
  double x;
  double y;
};

std::vector<IndexedCandidate> indexed_candidates(const SurveyStore& store, bool exclude) {
  std::vector<IndexedCandidate> out;
  for (std::int32_t i = 1; i <= store.max_point_no; ++i) {
    const std::int32_t c = store.xsort_pt[SurveyStore::idx(i)];
    if (c > 0 && is_range_candidate(store, c, exclude)) {
      out.push_back({store.xsort_x[SurveyStore::idx(i)], c, store.pt_x[SurveyStore::idx(c)],
                     store.pt_y[SurveyStore::idx(c)]});
    }
  }
  return out;
}

// Marks every candidate near point p, walking the candidates whose indexed X lies within the
// range of p's X. The index holds X as 32-bit floats, which may differ from the exact X by up
// to 2^-24 of its magnitude; the window is widened by more than that (and by a little more
// for the rounding of the double differences), and the exact distance decides.
bool mark_near(SurveyStore& store, const std::vector<IndexedCandidate>& candidates, std::int32_t p,
               double range) {
  const double xp = store.pt_x[SurveyStore::idx(p)];
  const double yp = store.pt_y[SurveyStore::idx(p)];
  auto it = candidates.begin();
  auto end = candidates.end();
  // No window can be placed around an infinite X: such a point is compared with all.
  if (std::isfinite(xp)) {
    const double margin = range * 1e-12 + (std::fabs(xp) + 2 * range) * 0x1p-23 + 1e-30;
    const double high = xp + range + margin;
    const double low = xp - range - margin;
    it = std::partition_point(it, end,
                              [high](const IndexedCandidate& c) { return double{c.key} > high; });
    end = std::partition_point(it, end,
                               [low](const IndexedCandidate& c) { return double{c.key} >= low; });
  }
  bool found = false;
  for (; it != end; ++it) {
    if (within_range(xp, yp, it->x, it->y, range)) {
      store.pt_state[SurveyStore::idx(it->point)] = kFoundInRange;
      found = true;
    }
  }
  return found;
}

std::string point_line(const SurveyStore& store, std::int32_t p) {
  const auto i = SurveyStore::idx(p);
  return fmt_fixed(p, 5, 0) + "  " + to_wide(utf8::take_padded(store.pt_name[i], 12)) +
         fmt_fixed(store.pt_x[i], 14, 3) + fmt_fixed(store.pt_y[i], 14, 3);
}

}  // namespace

bool mark_points_in_range_by_pairs(SurveyStore& store, bool exclude_parcel_points, double range) {
  std::vector<std::int32_t> candidates;
  for (std::int32_t c = 1; c <= store.max_point_no; ++c) {
    if (is_range_candidate(store, c, exclude_parcel_points)) candidates.push_back(c);
  }
  bool found = false;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (store.pt_state[SurveyStore::idx(p)] != kSelectedBoundary) continue;
    const double xp = store.pt_x[SurveyStore::idx(p)];
    const double yp = store.pt_y[SurveyStore::idx(p)];
    for (const std::int32_t c : candidates) {
      if (within_range(xp, yp, store.pt_x[SurveyStore::idx(c)], store.pt_y[SurveyStore::idx(c)],
                       range)) {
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
  order_x_index(store);
  if (!x_index_usable(store)) {
    return mark_points_in_range_by_pairs(store, exclude_parcel_points, range);
  }
  const std::vector<IndexedCandidate> candidates = indexed_candidates(store, exclude_parcel_points);
  bool found = false;
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (store.pt_state[SurveyStore::idx(p)] != kSelectedBoundary) continue;
    found = mark_near(store, candidates, p, range) || found;
  }
  return found;
}

bool print_range_coordinates(SurveyStore& store, const ListSelection& list,
                             const MainSettings& settings, PrinterSurface& printer,
                             MessageBox& messages, Progress& progress) {
  if (const auto refused = check_report_range(settings.range_text)) {
    messages.show(*refused);
    return false;
  }
  mark_boundary_points(store, list);
  const double range = leading_number(settings.range_text);
  if (!mark_points_in_range(store, settings.exclude_parcel_points, range)) {
    messages.show(kNothingFound);
    return false;
  }

  const std::int32_t capacity = page_capacity(kRangeCoordinatesReport, prtsize(printer));
  std::int32_t lines = 0;
  if (!printer.prepare_job(output_file_preset(store.loaded_file, "範囲内座標", "pdf"))) {
    release_found_points(store);
    return false;
  }
  printer.set_font_size(kReportFontSize);
  ProgressTask task(progress, "範囲内座標を印刷しています", store.max_point_no);
  for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
    if (!task.step(p - 1)) {
      printer.abort_doc();
      release_found_points(store);
      return false;
    }
    const std::int32_t state = store.pt_state[SurveyStore::idx(p)];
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
    release_found_point(store, p);
    if (lines == capacity) {
      printer.new_page();
      lines = 0;
    }
  }
  task.done();
  printer.end_doc();
  return true;
}

}  // namespace kelvara
