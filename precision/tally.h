#pragma once
// The land-category tally (地目別集計) of the precision management outputs: every parcel of the
// loaded file, in display order, falls into one of 21 slots by keywords at the start of its
// lot name (道, 水, 国道, ...) or, failing those, by the range of ten thousands in which its lot
// number lies. Each slot counts its parcels and sums their areas.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/survey_store.h"

namespace kelvara {

// The printed table and the text file label the slots differently and differ in two rules
// (未定 and 農道); only the table merges roads and waters.
enum class TallyVariant { kTable, kText };

// The slots by what falls in them. A lot number falls in the slot of its ten-thousands (lot
// 12345 in 1, lot 190001 in 19), so slots 10, 11 and 13 to 20 are reached by numbers alone.
enum TallySlot : int {
  kOrdinarySlot = 0,         // 通常地目 (普通地番 in the text): lots below 10,000
  kRoadSlot = 1,             // 道
  kWaterSlot = 2,            // 水
  kNationalRoadSlot = 3,     // 国道
  kPrefecturalRoadSlot = 4,  // 県道
  kMunicipalRoadSlot = 5,    // 市道, 町道, 村道, 市町村道
  kRiverSlot = 6,            // 河川
  kPondSlot = 7,             // ため池
  kBankSlot = 8,             // 堤
  kUnnumberedSlot = 9,       // 無番地, 白地
  kRoadWaterSlot = 10,       // 道水
  kRoadWaterRoadSlot = 11,   // 道水道
  kFarmRoadSlot = 12,        // 農道
  kUndecidedSlot = 19,       // 筆界未定
  kUnshownSlot = 20,         // counted, never shown
};

struct CategorySlot {
  std::string label;       // the table's labels are 10 characters, filled with U+3000
  std::int32_t count = 0;  // parcels in the slot
  double area = 0;         // sum of their areas, square metres
};

struct CategoryTally {
  static constexpr int kSlots = kUnshownSlot + 1;
  static constexpr int kShownSlots = kUnshownSlot;
  std::array<CategorySlot, kSlots> slots;

  const CategorySlot& slot(int s) const { return slots[static_cast<std::size_t>(s)]; }

  // The slots 0 to 19, ascending, whose area is greater than 0: the rows the outputs show.
  std::vector<int> output_rows() const;
  // The sum of the output rows' areas, added in ascending order.
  double row_sum() const;
};

// The slot that a parcel label (narrow form) falls in, or nothing when its lot number lies
// outside the tally (210,000 or more, or negative): such a parcel counts in no slot.
std::optional<int> category_slot(std::string_view label, TallyVariant variant);

// Tallies every parcel of the store. merge_roads adds the 国道, 県道 and municipal-road slots
// into 道, merge_rivers adds 河川 into 水; both only in the table variant.
CategoryTally tally_categories(const SurveyStore& store, TallyVariant variant, bool merge_roads,
                               bool merge_rivers);

}  // namespace kelvara
