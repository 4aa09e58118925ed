#pragma once
// The coordinates in range (範囲内座標): the boundary points of the selected parcels and every
// other point closer than the extraction range to one of them, in ascending point number.
#include <cstdint>

#include "core/main_settings.h"
#include "core/parcel_list.h"
#include "core/survey_store.h"
#include "platform/printer_surface.h"
#include "platform/progress.h"
#include "platform/services.h"

namespace kelvara {

// Marks the boundary points (2, and 3 for the selected parcels), finds the points within the
// extraction range of the main window and prints them. When none is found it shows a message,
// prints nothing and returns false. Afterwards the selected parcels' points keep their 3 and no 4
// remains. progress counts the points; when the user stops, the job is dropped (and false
// returned).
bool print_range_coordinates(SurveyStore& store, const ListSelection& list,
                             const MainSettings& settings, PrinterSurface& printer,
                             MessageBox& messages, Progress& progress = Progress::none());

// The search over the marks that mark_boundary_points left: every range candidate (see
// is_range_candidate) closer than range to a point marked 3 becomes 4. Returns whether any
// point was found. It walks the X index; when the index does not match the point table it
// compares every pair instead, so the points found are always those of the pair comparison.
bool mark_points_in_range(SurveyStore& store, bool exclude_parcel_points, double range);

// Whether slots 1..max_point_no of the X index hold every point with coordinates exactly once,
// each with its X as a 32-bit float, finite and in descending order. A load always leaves it
// so; anything else (a data set filled by other means) is searched by the pair comparison.
bool x_index_usable(const SurveyStore& store);

// The same by comparing every marked point with every candidate in point number order.
bool mark_points_in_range_by_pairs(SurveyStore& store, bool exclude_parcel_points, double range);

}  // namespace kelvara
