/*
 * Checks category_slot, which puts a parcel label into one of the tally's slots, and
 * tally_categories, which counts parcels and sums their areas per slot over a store built by
 * store_of. The table and text variants differ in labels and in a few classifications. The table
 * variant can also fold roads and rivers into fewer rows. output_rows and row_sum read the
 * finished tally.
 */
#include "precision/tally.h"

#include <gtest/gtest.h>

#include "tests/precision/parcels.h"

namespace kelvara {
namespace {

using testing::store_of;

TEST(Tally, ClassificationOfLabels) {
  // Stands for a label that category_slot puts in no slot.
  constexpr int kNone = -1;  // outside the tally
  struct Case {
    const char* label;
    int table;
    int text;
  };
  // Plain lot numbers fall by their ten-thousands: 12345-1 goes to slot 1, 190001 to 19 and
  // 209999-1 to 20, while 210000 or a negative number goes to no slot. Text with no known name
  // goes to 0. Only the table separates 農道 and 未定 labels; the text variant puts 農道5 and 3未定 in
  // slot 0.
  const Case cases[] = {
      {"123", 0, 0},
      {"9999-9", 0, 0},
      {"abc", 0, 0},
      {"", 0, 0},
      {"12345-1", 1, 1},
      {"190001", 19, 19},
      {"100001", 10, 10},
      {"119999", 11, 11},
      {"130000", 13, 13},
      {"200000", 20, 20},
      {"209999-1", 20, 20},
      {"210000", kNone, kNone},
      {"999999999", kNone, kNone},
      {"-5", kNone, kNone},
      {"-0.5", kNone, kNone},
      {"道", 1, 1},
      {"道水1", 1, 1},
      {"道水道", 1, 1},
      {"水道3", 2, 2},
      {"国道1", 3, 3},
      {"県道", 4, 4},
      {"市道1", 5, 5},
      {"町道", 5, 5},
      {"村道2", 5, 5},
      {"市町村道2", 5, 5},
      {"河川", 6, 6},
      {"ため池", 7, 7},
      {"堤", 8, 8},
      {"無番地", 9, 9},
      {"白地1", 9, 9},
      {"農道5", 12, 0},
      {"120000農道", 12, 12},
      {"3未定", 19, 0},
      {"未定", 19, 0},
      {"12+3", 19, 19},
      {"道+1", 19, 19},
      {"190001+", 19, 19},
      {"国", 0, 0},
      {"1道", 0, 0},
  };
  for (const Case& c : cases) {
    // Each label is padded to 10 characters before it is classified.
    const std::string label = utf8::take_padded(c.label, 10);
    const auto table = category_slot(label, TallyVariant::kTable);
    const auto text = category_slot(label, TallyVariant::kText);
    EXPECT_EQ(table.value_or(kNone), c.table) << c.label;
    EXPECT_EQ(text.value_or(kNone), c.text) << c.label;
  }
}

TEST(Tally, LabelsOfBothVariants) {
  auto store = store_of({});
  const CategoryTally table = tally_categories(*store, TallyVariant::kTable, false, false);
  const CategoryTally text = tally_categories(*store, TallyVariant::kText, false, false);
  // With an empty store, slots 5 and 13 of the table are all full-width spaces, while text slot 13
  // is empty and text slot 5 still reads 市町村道.
  EXPECT_EQ(table.slots[0].label, "通常地目　　　　　　");
  EXPECT_EQ(table.slots[5].label, "　　　　　　　　　　");
  EXPECT_EQ(table.slots[11].label, "道水道　　　　　　　");
  EXPECT_EQ(table.slots[13].label, "　　　　　　　　　　");
  EXPECT_EQ(table.slots[19].label, "筆界未定　　　　　　");
  EXPECT_EQ(table.slots[20].label, "");
  EXPECT_EQ(text.slots[0].label, "普通地番");
  EXPECT_EQ(text.slots[5].label, "市町村道");
  EXPECT_EQ(text.slots[13].label, "");
  EXPECT_EQ(text.slots[19].label, "筆界未定");
  for (std::size_t s = 0; s < 20; ++s) EXPECT_EQ(utf8::length(table.slots[s].label), 10u) << s;
  EXPECT_TRUE(table.output_rows().empty());
  EXPECT_EQ(table.row_sum(), 0.0);
}

TEST(Tally, CountsAreasRowsAndTheRowSum) {
  auto store = store_of({{"1", 100.5},
                         {"2", 200.25},
                         {"道", 50},
                         {"堤", 0},
                         {"200001", 7},
                         {"210000", 9},
                         {"-3", 4},
                         {"190001", 1.125},
                         {"3未定", 2}});
  const CategoryTally t = tally_categories(*store, TallyVariant::kTable, false, false);
  EXPECT_EQ(t.slots[0].count, 2);
  EXPECT_DOUBLE_EQ(t.slots[0].area, 300.75);
  EXPECT_EQ(t.slots[8].count, 1);  // an area of 0 counts but shows no row
  // 200001 lands in slot 20, which is counted but appears in neither output_rows nor row_sum.
  EXPECT_EQ(t.slots[20].count, 1);
  // Slot 19 holds 190001 (1.125) and 3未定 (2), so its row adds 3.125 to the sum.
  EXPECT_EQ(t.slots[19].count, 2);
  EXPECT_EQ(t.output_rows(), (std::vector<int>{0, 1, 19}));
  EXPECT_DOUBLE_EQ(t.row_sum(), 300.75 + 50 + 3.125);
  // The lot numbers beyond the last group and below 0 are in no slot at all.
  int counted = 0;
  for (const CategorySlot& s : t.slots) counted += s.count;
  // Seven of the nine entries are counted; 210000 and -3 are left out.
  EXPECT_EQ(counted, 7);

  const CategoryTally text = tally_categories(*store, TallyVariant::kText, false, false);
  EXPECT_EQ(text.slots[0].count, 3);  // 3未定 is lot 3 in the text
  // 100.5 + 200.25 + 2 for lots 1, 2 and 3未定.
  EXPECT_DOUBLE_EQ(text.slots[0].area, 302.75);
}

// The municipal road row names what it counts: one kind of road by its name (village roads
// headed 村 alone, as the table always has), roads of several kinds together as 市町村道.
TEST(Tally, MunicipalRoadRowNamesTheKindsItCounts) {
  struct Case {
    std::vector<testing::LotEntry> parcels;
    const char* label;
  };
  const Case cases[] = {
      {{{"市道1", 1}, {"市道2", 1}}, "市道　　　　　　　　"},
      {{{"町道1", 1}, {"1", 1}}, "町道　　　　　　　　"},
      {{{"村道1", 1}}, "村　　　　　　　　　"},
      {{{"市道1", 1}, {"町道1", 1}}, "市町村道　　　　　　"},
      {{{"市道1", 1}, {"町道1", 1}, {"村道1", 1}}, "市町村道　　　　　　"},
      {{{"村道1", 1}, {"市町村道", 1}, {"1", 1}}, "市町村道　　　　　　"},
  };
  for (const Case& c : cases) {
    auto store = store_of(c.parcels);
    const CategoryTally t = tally_categories(*store, TallyVariant::kTable, false, false);
    // The table's slot 5 label follows the road kinds present, while the text variant always uses
    // 市町村道.
    EXPECT_EQ(t.slots[5].label, c.label);
    EXPECT_EQ(tally_categories(*store, TallyVariant::kText, false, false).slots[5].label,
              "市町村道");
  }
}

TEST(Tally, MergesRoadsAndRiversInTheTableOnly) {
  auto store = store_of({{"道1", 10},
                         {"国道1", 5},
                         {"国道2", 5},
                         {"県道1", 6},
                         {"市道1", 7},
                         {"水1", 1},
                         {"河川1", 2},
                         {"河川2", 0}});
  // With both merges, slot 1 gathers every road, 10 + 5 + 5 + 6 + 7 = 33 over 5 parcels, and slot
  // 2 also takes the rivers, 1 + 2 + 0 = 3.
  const CategoryTally both = tally_categories(*store, TallyVariant::kTable, true, true);
  EXPECT_EQ(both.slots[1].count, 5);
  EXPECT_DOUBLE_EQ(both.slots[1].area, 33);
  EXPECT_EQ(both.slots[2].count, 3);
  EXPECT_DOUBLE_EQ(both.slots[2].area, 3);
  EXPECT_EQ(both.output_rows(), (std::vector<int>{1, 2}));
  EXPECT_DOUBLE_EQ(both.row_sum(), 36);

  // Merging roads alone leaves the rivers in slot 6; merging rivers alone leaves national,
  // prefectural and municipal roads in 3, 4 and 5.
  EXPECT_EQ(tally_categories(*store, TallyVariant::kTable, true, false).output_rows(),
            (std::vector<int>{1, 2, 6}));
  EXPECT_EQ(tally_categories(*store, TallyVariant::kTable, false, true).output_rows(),
            (std::vector<int>{1, 2, 3, 4, 5}));
  // The text variant ignores both flags.
  EXPECT_EQ(tally_categories(*store, TallyVariant::kText, true, true).output_rows(),
            (std::vector<int>{1, 2, 3, 4, 5, 6}));

  auto national_only = store_of({{"国道1", 5}, {"国道2", 4}});
  const CategoryTally n = tally_categories(*national_only, TallyVariant::kTable, true, false);
  EXPECT_EQ(n.output_rows(), std::vector<int>{1});
  EXPECT_EQ(n.slots[1].count, 2);
}

TEST(Tally, CountsBeyondSixteenBits) {
  // 40,000 is above 32,767, the largest signed 16-bit value.
  std::vector<testing::LotEntry> parcels(40'000, {"1", 1});
  auto store = store_of(parcels);
  const CategoryTally t = tally_categories(*store, TallyVariant::kText, false, false);
  EXPECT_EQ(t.slots[0].count, 40'000);
  EXPECT_DOUBLE_EQ(t.row_sum(), 40'000);
}

}  // namespace
}  // namespace kelvara
