/*
 * Tests how parcel sort keys are worked out from names or registration numbers, and how SHELLSORT
 * and SHELLSORTx order the 1-based tables of a SurveyStore. The equal-key cases pin the exact
 * order each sort leaves ties in.
 */
#include "core/ordering.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvara {
namespace {

TEST(SortKey, NameOrderKeys) {
  struct Case {
    const char* name;
    double key;
  };
  // From these cases: the main number times 1,000 plus the branch, so 12-1000 carries to 13,000. A
  // trailing '+' adds 99,000,000,000. Leading words such as 道 or 水路 add their own offset, and a
  // name with no number gets 0.
  const Case cases[] = {
      {"123", 123'000},
      {"123-4", 123'004},
      {"123-4+", 99'000'123'004},
      {"12-1000", 13'000},
      {"道12", 100'012'000},
      {"道-12", 100'012'000},
      {"道12-3", 100'012'000},
      {"水路5", 210'005'000},
      {"ため池-7", 700'007'000},
      {"無番地", 910'000'000},
      {"123番", 123'000},
      {"abc", 0},
      {"", 0},
      {"道水3", 220'003'000},
      {"水道3", 230'003'000},
      {"水3", 200'003'000},
      {"道+1", 100'001'000},
      {"白地", 900'000'000},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(compute_sort_key(c.name, 77, true), c.key) << c.name;
  }
}

TEST(SortKey, RegistrationOrderIsTheRegistrationNumber) {
  // Without name order the key is just the registration number passed in, whatever the name says.
  EXPECT_DOUBLE_EQ(compute_sort_key("道12", 77, false), 77);
  EXPECT_DOUBLE_EQ(compute_sort_key("123-4+", 5, false), 5);
}

// Fills the 1-based sort keys and the identity order (slot 0 is unused), sorts, and returns the
// parcel order.
std::vector<int> shellsort_order(const std::vector<double>& keys) {
  SurveyStore store;
  store.parcel_count = static_cast<std::int32_t>(keys.size());
  store.grow_parcels(store.parcel_count);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    store.parcel_sortkey[i + 1] = keys[i];
    store.parcel_order[i + 1] = static_cast<std::int32_t>(i + 1);
  }
  SHELLSORT(store);
  std::vector<int> order;
  for (std::size_t i = 1; i <= keys.size(); ++i) order.push_back(store.parcel_order[i]);
  return order;
}

TEST(Shellsort, EqualKeysFollowTheExactProcedure) {
  // Ties are not kept in their input order: keys {2, 1, 1} come out as parcels 3, 2, 1.
  EXPECT_EQ(shellsort_order({2, 1, 1}), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(shellsort_order({3, 1, 2, 1}), (std::vector<int>{2, 4, 3, 1}));
  EXPECT_EQ(shellsort_order({5}), (std::vector<int>{1}));
  EXPECT_EQ(shellsort_order({1, 1, 2, 2, 3}), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(shellsort_order({}), (std::vector<int>{}));
}

TEST(Shellsort, OrdersManyKeysAscending) {
  std::vector<double> keys;
  // 7919 shares no factor with 1,000, so the keys are 0 to 999, each exactly once.
  for (int i = 0; i < 1000; ++i) keys.push_back((i * 7919) % 1000);
  const auto order = shellsort_order(keys);
  for (std::size_t i = 1; i < order.size(); ++i) {
    EXPECT_LE(keys[static_cast<std::size_t>(order[i - 1] - 1)],
              keys[static_cast<std::size_t>(order[i] - 1)]);
  }
}

TEST(ShellsortX, DescendingXWithEqualValuesInPointOrder) {
  SurveyStore store;
  const float xs[] = {10, 30, 20, 30};
  store.max_point_no = 4;
  store.grow_points(4);
  for (int p = 1; p <= 4; ++p) {
    store.xsort_x[static_cast<std::size_t>(p)] = xs[p - 1];
    store.xsort_pt[static_cast<std::size_t>(p)] = p;
  }
  SHELLSORTx(store);
  // X falls from first to last, and the two X = 30 points come out in point order, 2 before 4.
  EXPECT_EQ((std::vector<int>{store.xsort_pt[1], store.xsort_pt[2], store.xsort_pt[3],
                              store.xsort_pt[4]}),
            (std::vector<int>{2, 4, 3, 1}));

  // The same store is reused with max_point_no lowered, so only the first three slots are sorted;
  // all equal, they stay in point order.
  store.max_point_no = 3;
  for (int p = 1; p <= 3; ++p) {
    store.xsort_x[static_cast<std::size_t>(p)] = 5;
    store.xsort_pt[static_cast<std::size_t>(p)] = p;
  }
  SHELLSORTx(store);
  EXPECT_EQ((std::vector<int>{store.xsort_pt[1], store.xsort_pt[2], store.xsort_pt[3]}),
            (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace kelvara
