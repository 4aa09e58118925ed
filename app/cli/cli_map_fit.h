#pragma once
// map-compare --fit: the registry map fitted onto the survey before the comparison, and the fit's
// figures after the comparison's rows.
#include <optional>
#include <ostream>
#include <vector>

#include "app/cli/cli_commands.h"
#include "registry_map/map_fit.h"

namespace kelvara::cli {

// With --fit, fits the maps onto the survey and moves them there (setting fit); without it, says
// when a map is drawn in an arbitrary system. False after the message when the fit cannot be
// made.
bool fit_map_option(Context& ctx, const std::vector<registry_map::SurveyParcel>& survey,
                    registry_map::MapSet& maps, std::optional<registry_map::MapFit>& fit);

// The fit's figures: after an empty line, key and value (tab-separated for tsv).
void write_map_fit(std::ostream& out, const registry_map::MapFit& fit, bool tsv);

}  // namespace kelvara::cli
