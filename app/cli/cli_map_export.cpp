// map-export: the registry map's parcels and points through the SIMA writer and the GIS export,
// as a survey's selection goes.
#include "app/cli/cli_commands.h"
#include "gis_export/gis_export.h"
#include "platform/services.h"
#include "registry_map/map_store.h"
#include "registry_map/registry_map.h"
#include "sima_export/sima_writer.h"

namespace kelvara::cli {

int cmd_map_export(Context& ctx) {
  const Options& o = ctx.options;
  // The map is this command's loaded input: no output replaces it, by any name or link.
  file_io::protect_input(o.map_file, "地図ファイル");
  // As export: an existing output (a file, or a shapefile folder) is replaced only with --force.
  const std::string& path = o.output.value_or("");
  if (!o.force && file_io::identity(path)) {
    ctx.message(path + (file_io::exists(path) ? " は既存ファイルです" : " は既存のフォルダーです") +
                "。上書きするには --force を指定してください");
    return kFailed;
  }
  registry_map::MapSet maps = registry_map::read_registry_maps(o.map_file);
  for (const std::string& warning : maps.warnings) ctx.message(warning);
  if (maps.error) {
    ctx.message(*maps.error);
    return kFailed;
  }
  // One zone for the whole file: maps of different systems cannot share one.
  const int zone = maps.maps.empty() ? 0 : maps.maps.front().header.zone;
  for (const registry_map::RegistryMap& map : maps.maps) {
    if (map.header.zone != zone) {
      ctx.message(map.source + ": 座標系（" + map.header.system_text +
                  "）がほかの地図と違うため、一つのファイルには書き出せません");
      return kFailed;
    }
  }
  const registry_map::StoreOutcome stored = registry_map::map_to_store(maps, o.all, ctx.store);
  if (stored.error) {
    ctx.message(*stored.error);
    return kFailed;
  }
  build_parcel_list(ctx.store, true);
  ctx.list = ListSelection::for_rows(ctx.store.parcel_count + 1);
  ctx.list.select_all_parcels();
  MainSettings settings = ctx.settings;
  settings.range_text = "0";  // the map's own points, nothing searched around them

  if (o.format == "sima") {
    const TextNotes cleaned = registry_map::clean_for_sima(ctx.store);
    const SimaFileText text = sima_file_text(ctx.store, ctx.list, settings);
    if (text.error) {
      ctx.message(*text.error);
      return kFailed;
    }
    const int status = write_output(
        ctx, path, text.text, o.force ? file_io::Existing::kReplace : file_io::Existing::kKeep);
    if (status == kDone) {
      ctx.message(o.output.value_or("") + " に " + std::to_string(ctx.store.parcel_count) +
                  " 筆と " + std::to_string(ctx.store.max_point_no) + " 点を書き出しました");
      if (const std::string notes = text_notes_message(cleaned); !notes.empty()) ctx.message(notes);
    }
    if (status == kDone && stored.long_lots > 0) {
      ctx.message(std::to_string(stored.long_lots) +
                  " 筆の地番が 10 文字を超えています。SIMA の画地名は 10 文字までしか読まない"
                  "プログラムがあります");
    }
    return status;
  }
  GisRequest request;
  request.format = gis_format_named(o.format.value_or("")).value_or(GisFormat::kGeoPackage);
  if (zone != 0) request.zone = zone;
  request.path = o.output.value_or("");
  request.every_point = true;
  if (const auto problem = gis_request_problem(request)) {
    ctx.message(zone == 0 ? "この地図は任意座標系のため経緯度に直せず、GeoJSON には書き出せません"
                          : *problem);
    return kFailed;
  }
  const GisOutcome outcome = export_gis(ctx.store, ctx.list, settings, request);
  ctx.message(outcome.message);
  return outcome.written ? kDone : kFailed;
}

}  // namespace kelvara::cli
