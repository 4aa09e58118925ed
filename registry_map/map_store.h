#pragma once
// The registry map as a survey data set, so that the SIMA writer and the GIS export write it as
// they write a survey: every point of the exported parcels and every boundary point (筆界点)
// and reference point (基準点) numbered from 1 in file order, one parcel per 筆 in file order
// labelled with its 地番. A parcel with courtyards (holes) walks out to each hole along one
// edge, round the hole the other way and back (a keyhole), so that one boundary list gives the
// area of the exterior less the holes.
#include <optional>
#include <string>

#include "core/survey_store.h"
#include "platform/clean_text.h"
#include "registry_map/registry_map.h"

namespace kelvara::registry_map {

struct StoreOutcome {
  std::optional<std::string> error;  // the map does not fit the data set's tables
  std::int32_t long_lots = 0;        // 地番 longer than a SIMA label's 10 characters
};

// The texts of the data set (lot labels, point names) as a SIMA file holds them, through the
// writers' one cleaning: no control character, no comma that would end a field of the record,
// only what code page 932 holds. What was changed comes back for the message.
TextNotes clean_for_sima(SurveyStore& store);

// Fills store (reset first) with the parcels of every map in the set (pseudo-parcels only when
// with_pseudo) and their points, and orders the list in file order.
StoreOutcome map_to_store(const MapSet& maps, bool with_pseudo, SurveyStore& store);

}  // namespace kelvara::registry_map
