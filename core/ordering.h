#pragma once
// The two orders settled by every load: parcels by a key derived from their lot names (地番),
// or by registration number; and the points by descending X, which the range searches walk
// with an early stop.
#include <string_view>

#include "core/survey_store.h"

namespace kelvara {

// Ordering key of a parcel. name is the whole parcel name after to_narrow. In name order
// ordinary lots key as 1000 x lot + branch; names of a land category (道, 水路, ため池 ...)
// become a number of their own range so that each category is grouped after the lots; a "+"
// (a lot whose boundary is undetermined) moves the parcel after everything else.
// In registration-number order the key is regno.
double compute_sort_key(std::string_view name, std::int32_t regno, bool name_order);

// Orders display positions 1..parcel_count by ascending key (bubble-pass Shell sort with
// halving gaps; equal keys end up in the order this exact procedure gives them).
void SHELLSORT(SurveyStore& store);

// Orders X-index slots 1..max_point_no by descending X as 32-bit floats (gap insertion sort
// with halving gaps).
void SHELLSORTx(SurveyStore& store);

// The X index as the range searches read it: ordered by SHELLSORTx on its first use after a
// load, from the slots the load filled in point order, so that points of equal X stand in the
// order that sort always gave them. A later call finds it ordered. The index is the data set's
// cache (see SurveyStore::xsort_x): ordering it changes no point, and is safe from two threads.
void order_x_index(const SurveyStore& store);

}  // namespace kelvara
