#include "sima_export/point_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/marks.h"
#include "core/ordering.h"
#include "core/range_search.h"
#include "tests/support/test_support.h"

namespace kelvara {
namespace {

// Marks of every point after a search, from the marks of the selection.
template <class Search>
std::vector<std::int32_t> marks_after(const PointMarks& start, Search search) {
  PointMarks marks = start;
  search(marks);
  return marks.states();
}

// Whether some point nearer than the range to a selected boundary point stayed unmarked: the
// walk's ties at work.
bool walk_left_out_a_near_point(const SurveyStore& store, const std::vector<std::int32_t>& marks,
                                double range, bool exclude) {
  for (std::int32_t q = 1; q <= store.max_point_no; ++q) {
    const std::int32_t state = marks[SurveyStore::idx(q)];
    if (!(state == kLoaded || (state == kBoundary && !exclude))) continue;
    for (std::int32_t p = 1; p <= store.max_point_no; ++p) {
      if (marks[SurveyStore::idx(p)] != kSelectedBoundary) continue;
      const double dx = store.pt_x[SurveyStore::idx(p)] - store.pt_x[SurveyStore::idx(q)];
      const double dy = store.pt_y[SurveyStore::idx(p)] - store.pt_y[SurveyStore::idx(q)];
      if (std::sqrt(dx * dx + dy * dy) < range) return true;
    }
  }
  return false;
}

TEST(PointSearch, FindsExactlyWhatTheWalkFindsAmongTiedIndexEntries) {
  std::mt19937 rng(20261214);
  int ties_at_work = 0;
  for (int district = 0; district < 6; ++district) {
    auto data = testing::load_lines(testing::crowded_district(
        rng, 2500, 60, std::vector<int>{4000, 400, 60}[static_cast<std::size_t>(district % 3)]));
    ASSERT_EQ(data->outcome.status, LoadStatus::kLoaded);
    SurveyStore& store = *data->store;
    for (int run = 0; run < 8; ++run) {
      // Ranges from below one index entry's width to the whole district; every few rows, or
      // every row, selected.
      const double range = std::vector<double>{
          0.004, 0.031, 0.05, 0.25, 1, 2.5, 50, INFINITY}[static_cast<std::size_t>(run)];
      const bool exclude = (run + district) % 2 == 0;
      data->list.clear_parcels();
      for (int r = 0; r < 60; r += (run % 3 == 0 ? 1 : 7)) data->select_rows({r});
      MainSettings settings;
      settings.range_text = "0";
      const PointMarks start = export_marks(store, data->list, settings);

      SCOPED_TRACE("district " + std::to_string(district) + ", range " + std::to_string(range));
      const auto walked = marks_after(start, [&](PointMarks& marks) {
        find_points_in_range_by_walk(store, marks, range, exclude);
      });
      const auto searched = marks_after(start, [&](PointMarks& marks) {
        find_points_in_range(store, marks, RangePolicy::kIndexWalk, range, exclude);
      });
      EXPECT_EQ(searched, walked);
      ties_at_work += walk_left_out_a_near_point(store, walked, range, exclude) ? 1 : 0;
    }
  }
  // The districts do exercise the ties: in many runs the walk passes over a near point.
  EXPECT_GT(ties_at_work, 10);
}

TEST(PointSearch, AnIndexNoLoadLeavesIsWalked) {
  std::mt19937 rng(7);
  auto data = testing::load_lines(testing::crowded_district(rng, 600, 10, 400));
  SurveyStore& store = *data->store;
  data->list.select_all_parcels();
  MainSettings settings;
  settings.range_text = "0";
  const PointMarks start = export_marks(store, data->list, settings);
  // Two slots exchanged: the index is no longer in order, and only the walk knows what it
  // finds then.
  order_x_index(store);
  std::swap(store.xsort_pt[3], store.xsort_pt[400]);
  std::swap(store.xsort_x[3], store.xsort_x[400]);
  ASSERT_FALSE(x_index_usable(store));
  const auto walked = marks_after(
      start, [&](PointMarks& marks) { find_points_in_range_by_walk(store, marks, 0.5, false); });
  EXPECT_EQ(marks_after(start,
                        [&](PointMarks& marks) {
                          find_points_in_range(store, marks, RangePolicy::kIndexWalk, 0.5, false);
                        }),
            walked);
  EXPECT_NE(walked, start.states());
}

}  // namespace
}  // namespace kelvara
