// The fuzz target of the registry map reader: any bytes as a map file or a zip of them, read,
// compared with a small survey and turned into a data set for the writers. Nothing may crash,
// hang or read out of bounds, and what is read must hold together.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/survey_store.h"
#include "registry_map/compare.h"
#include "registry_map/map_store.h"
#include "registry_map/registry_map.h"

namespace rm = kelvara::registry_map;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Limits far below the real ones, so that an input that unpacks without end is cut short.
  const rm::MapSet set =
      rm::read_registry_map_bytes(bytes, "fuzz.xml", rm::ReadLimits{64u << 20, 16u << 20});
  if (set.error && !set.maps.empty()) std::abort();
  for (const rm::RegistryMap& map : set.maps) {
    for (const rm::Parcel& p : map.parcels) {
      if (!p.exterior.empty() && p.exterior.size() < 3) std::abort();
      for (const std::int32_t i : p.exterior) {
        if (i < 0 || static_cast<std::size_t>(i) >= map.points.size()) std::abort();
      }
      // A parcel's area is its exterior less holes that lie inside it: never negative.
      if (!p.exterior.empty() && p.area < 0) std::abort();
    }
  }
  rm::SurveyParcel survey;
  survey.label = "1-1";
  survey.boundary = {{-36120.0, -8240.0}, {-36120.0, -8220.0}, {-36100.0, -8220.0}};
  rm::compare_with_map({survey}, set);
  static kelvara::SurveyStore store;
  if (!rm::map_to_store(set, true, store).error) rm::clean_for_sima(store);
  return 0;
}
