#pragma once
// A data set holding parcels given by label and area, in display order, without going through
// a SIMA file: the precision outputs read only labels, areas and the display order.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/survey_store.h"
#include "platform/utf8.h"

namespace kelvara::testing {

struct LotEntry {
  std::string label;  // narrow form, filled to 10 characters here
  double area = 0;
};

inline std::unique_ptr<SurveyStore> store_of(const std::vector<LotEntry>& parcels) {
  auto store = std::make_unique<SurveyStore>();
  store->parcel_count = 0;  // a fresh store holds the index the first parcel of a load receives
  store->grow_parcels(static_cast<std::int32_t>(parcels.size()));
  double total = 0;
  for (const LotEntry& p : parcels) {
    const auto k = ++store->parcel_count;
    store->parcel_label[SurveyStore::idx(k)] = utf8::take_padded(p.label, 10);
    store->parcel_area[SurveyStore::idx(k)] = p.area;
    store->parcel_order[SurveyStore::idx(k)] = k;
    total += p.area;
  }
  store->total_area = total;
  return store;
}

}  // namespace kelvara::testing
