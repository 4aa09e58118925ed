#include "precision/tally.h"

#include <cmath>

#include "core/numeric.h"
#include "core/parcel_list.h"
#include "platform/utf8.h"

namespace kelvara {
namespace {

constexpr std::size_t kTableLabelLength = 10;

// A category name filled with full-width spaces to the table's 10 characters.
std::string table_label(std::string_view name) {
  std::string label(name);
  for (std::size_t n = utf8::length(name); n < kTableLabelLength; ++n) label += "　";
  return label;
}

struct SlotNames {
  const char* table;
  const char* text;
};

// Slot labels before any parcel is classified, by slot. The municipal road slot's table label
// names what it counts: the kind of road when one kind is met, 市町村道 when several are; slots
// 13 to 18 are reached by lot numbers alone and have no name.
constexpr std::array<SlotNames, CategoryTally::kSlots> kSlotNames = {{
    {"通常地目", "普通地番"},
    {"道", "道"},
    {"水", "水"},
    {"国道", "国道"},
    {"県道", "県道"},
    {"", "市町村道"},
    {"河川", "河川"},
    {"ため池", "ため池"},
    {"堤", "堤"},
    {"白地", "白地"},
    {"道水", "道水"},
    {"道水道", "道水道"},
    {"農道", "農道"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"筆界未定", "筆界未定"},
    {nullptr, nullptr},
}};

constexpr const char* kMunicipalRoadsTogether = "市町村道";

struct Classified {
  std::optional<int> slot;
  const char* municipal_name = nullptr;  // the table's name for the municipal road slot
};

// The first rule that the label satisfies decides. Keywords are compared at the start of the
// label character by character; 道 is tried before 道水 and 水道, so those fall under 道 and 水.
Classified classify(std::string_view label, TallyVariant variant) {
  const bool table = variant == TallyVariant::kTable;
  if (label.find('+') != std::string_view::npos) return {kUndecidedSlot};
  if (table && label.find("未定") != std::string_view::npos) return {kUndecidedSlot};
  if (label.starts_with("道")) return {kRoadSlot};
  if (label.starts_with("水")) return {kWaterSlot};
  if (label.starts_with("国道")) return {kNationalRoadSlot};
  if (label.starts_with("県道")) return {kPrefecturalRoadSlot};
  if (label.starts_with("市道")) return {kMunicipalRoadSlot, "市道"};
  if (label.starts_with("町道")) return {kMunicipalRoadSlot, "町道"};
  // The row of village roads has always been headed 村 alone.
  if (label.starts_with("村道")) return {kMunicipalRoadSlot, "村"};
  if (label.starts_with("市町村道")) return {kMunicipalRoadSlot, "市町村道"};
  if (label.starts_with("河川")) return {kRiverSlot};
  if (label.starts_with("ため池")) return {kPondSlot};
  if (label.starts_with("堤")) return {kBankSlot};
  if (label.starts_with("無番地") || label.starts_with("白地")) return {kUnnumberedSlot};
  if (table && label.starts_with("農道")) return {kFarmRoadSlot};

  // Lot numbers are grouped by ten thousands: 10000-19999 are roads, 20000-29999 waters, and
  // so on. A number beyond the last group (or a negative one) belongs to no slot.
  const double group = std::floor(leading_number(label) / 10'000.0);
  if (!(group >= 0 && group < CategoryTally::kSlots)) return {std::nullopt};
  return {static_cast<int>(group)};
}

CategorySlot& slot_at(CategoryTally& tally, int slot) {
  return tally.slots[static_cast<std::size_t>(slot)];
}

// Adds the parcels and area of slot `from` to slot `into` and takes the area out of `from`,
// so that it drops out of the shown rows.
void merge_into(CategoryTally& tally, int into, int from) {
  slot_at(tally, into).count += slot_at(tally, from).count;
  slot_at(tally, into).area += slot_at(tally, from).area;
  slot_at(tally, from).area = 0;
}

}  // namespace

std::vector<int> CategoryTally::output_rows() const {
  std::vector<int> rows;
  for (int s = 0; s < kShownSlots; ++s) {
    if (slot(s).area > 0) rows.push_back(s);
  }
  return rows;
}

double CategoryTally::row_sum() const {
  double sum = 0;
  for (int s : output_rows()) sum += slot(s).area;
  return sum;
}

std::optional<int> category_slot(std::string_view label, TallyVariant variant) {
  return classify(label, variant).slot;
}

CategoryTally tally_categories(const SurveyStore& store, TallyVariant variant, bool merge_roads,
                               bool merge_rivers) {
  const bool table = variant == TallyVariant::kTable;
  CategoryTally tally;
  for (std::size_t s = 0; s < kSlotNames.size(); ++s) {
    const char* name = table ? kSlotNames[s].table : kSlotNames[s].text;
    if (name != nullptr) tally.slots[s].label = table ? table_label(name) : name;
  }

  const char* municipal = nullptr;  // the one kind of municipal road met so far
  for (std::int32_t p = 1; p <= store.parcel_count; ++p) {
    const std::int32_t k = parcel_at(store, p);
    const Classified c = classify(store.parcel_label[SurveyStore::idx(k)], variant);
    if (!c.slot) continue;
    CategorySlot& slot = slot_at(tally, *c.slot);
    slot.count += 1;
    slot.area += store.parcel_area[SurveyStore::idx(k)];
    if (!table || c.municipal_name == nullptr) continue;
    const bool another_kind =
        municipal != nullptr && std::string_view(municipal) != c.municipal_name;
    municipal = another_kind ? kMunicipalRoadsTogether : c.municipal_name;
    slot.label = table_label(municipal);
  }

  if (table && merge_roads) {
    for (int road : {kNationalRoadSlot, kPrefecturalRoadSlot, kMunicipalRoadSlot}) {
      merge_into(tally, kRoadSlot, road);
    }
  }
  if (table && merge_rivers) merge_into(tally, kWaterSlot, kRiverSlot);
  return tally;
}

}  // namespace kelvara
