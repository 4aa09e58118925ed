// kelvara-cli built without GDAL and GEOS (KELVARA_GIS=OFF, where they are not to be had):
// the two commands that need them say so.
#include "app/cli/cli_commands.h"

namespace kelvara::cli {

int cmd_gis_export(Context& ctx) {
  ctx.message(
      "この kelvara-cli は GIS 出力（GDAL）なしで作られているため、gis-export は使えません");
  return kFailed;
}

int cmd_check(Context& ctx) {
  ctx.message("この kelvara-cli は図形検査（GEOS）なしで作られているため、check は使えません");
  return kFailed;
}

#ifdef KELVARA_REGISTRY_MAP
int cmd_map_export(Context& ctx) {
  ctx.message(
      "この kelvara-cli は GIS 出力（GDAL）なしで作られているため、map-export は使えません");
  return kFailed;
}
#endif

}  // namespace kelvara::cli
