#include "app/cli/cli_commands.h"
#include "core/gates.h"
#include "gis_export/gis_export.h"

namespace kelvara::cli {

// The options have been checked by the parser: the format and a zone or datum given are known
// names, and -o names a path.
int cmd_gis_export(Context& ctx) {
  if (!ctx.passes(Gate::kSimaSelected)) return kFailed;
  const Options& o = ctx.options;
  GisRequest request;
  request.format = gis_format_named(o.format.value_or("")).value_or(GisFormat::kGeoPackage);
  if (o.zone) request.zone = zone_named(*o.zone);
  if (o.datum) request.datum = datum_named(*o.datum).value_or(Datum::kJgd2011);
  request.path = o.output.value_or("");
  const GisOutcome outcome = export_gis(ctx.store, ctx.list, ctx.settings, request);
  ctx.message(outcome.message);
  return outcome.written ? kDone : kFailed;
}

}  // namespace kelvara::cli
