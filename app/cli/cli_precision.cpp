/*
 * Builds the precision outputs of the command-line front end: the category tally printed as
 * tab-separated lines, the precision text written to the chosen output, and the settings that the
 * printed precision report uses. Both commands first check the precision gate and return kFailed
 * if it does not pass.
 */
#include "app/cli/cli_commands.h"
#include "core/calendar.h"
#include "core/gates.h"
#include "core/numeric.h"
#include "precision/precision_text.h"
#include "precision/report_settings.h"
#include "precision/tally.h"

namespace kelvara::cli {

int cmd_tally(Context& ctx) {
  if (!ctx.passes(Gate::kPrecision)) return kFailed;
  // Any value other than "table" selects the text variant, including an absent or empty option.
  const TallyVariant variant =
      ctx.options.variant == "table" ? TallyVariant::kTable : TallyVariant::kText;
  const CategoryTally tally =
      tally_categories(ctx.store, variant, ctx.options.merge_roads, ctx.options.merge_rivers);
  for (int s : tally.output_rows()) {
    const CategorySlot& slot = tally.slot(s);
    ctx.out << slot.label << '\t' << plain_number_text(slot.count) << '\t'
            << plain_number_text(slot.area) << '\n';
  }
  // The count on the total line is the store's parcel count, not the sum of the printed rows'
  // counts; its area is the tally's row sum.
  ctx.out << "total\t" << plain_number_text(ctx.store.parcel_count) << '\t'
          << plain_number_text(tally.row_sum()) << '\n';
  return kDone;
}

int cmd_precision_text(Context& ctx) {
  if (!ctx.passes(Gate::kPrecision)) return kFailed;
  // --outer is what the user types in the input box; without it the box's default is taken.
  const std::string answer = ctx.options.outer.value_or(outer_area_default(ctx.store));
  return write_output(ctx, *ctx.options.output, precision_text(ctx.store, answer));
}

PrecisionSettings precision_print_settings(Context& ctx) {
  // The clock is set to the local day first, so the today() passed to load_report_settings below
  // returns that day.
  ctx.platform.clock.date = local_today();
  // Each box holds what the settings dialog shows after it is loaded unless an option says
  // otherwise.
  PrecisionSettings settings =
      load_report_settings(ctx.platform.clock.today(), ctx.store.total_area).texts;
  const Options& o = ctx.options;
  if (o.year) settings.year = *o.year;
  if (o.city) settings.city = *o.city;
  if (o.district) settings.district = *o.district;
  if (o.outer) settings.outer = *o.outer;
  if (o.date) settings.date = *o.date;
  if (o.writer) settings.writer = *o.writer;
  if (o.checker) settings.checker = *o.checker;
  // Unlike the boxes above, which keep the loaded value when their option is absent, the two merge
  // flags always come from the options.
  settings.merge_roads = o.merge_roads;
  settings.merge_rivers = o.merge_rivers;
  return settings;
}

}  // namespace kelvara::cli
