#include "app/cli/handover.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"

namespace kelvara::cli {
namespace {
constexpr const char* kFullProgram = "kelvara-cli-full";
}  // namespace

bool needs_full_program(const std::vector<std::string>& args) {
  const ParseResult parsed = parse_options(args);
  if (!parsed.options) return false;
  const Options& o = *parsed.options;
  return o.command == Command::kGisExport || o.command == Command::kMapExport || o.pdf.has_value();
}

int run_full_program(char** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const fs::path places[] = {folder, folder.parent_path() / "libexec" / "kelvara"};
  for (const fs::path& place : places) {
    const fs::path candidate = place / kFullProgram;
    if (!fs::is_regular_file(candidate, ec)) continue;
    const std::string path = candidate.string();
    argv[0] = const_cast<char*>(path.c_str());
    ::execv(path.c_str(), argv);
    std::cerr << "kelvara-cli: " << path << " を起動できません: " << std::strerror(errno) << "\n";
    return kFailed;
  }
  std::cerr << "kelvara-cli: GIS 出力と PDF 印刷を受け持つ " << kFullProgram << " が "
            << places[0].string() << " にも " << places[1].string() << " にもありません\n";
  return kFailed;
}

// Reached only when the command line was not recognised as gis-export above, which the parser
// does not allow; said plainly all the same.
int cmd_gis_export(Context& ctx) {
  ctx.message("GIS 出力は kelvara-cli-full が受け持ちます");
  return kFailed;
}

#ifdef KELVARA_REGISTRY_MAP
int cmd_map_export(Context& ctx) {
  ctx.message("地図の書き出しは kelvara-cli-full が受け持ちます");
  return kFailed;
}
#endif

}  // namespace kelvara::cli
