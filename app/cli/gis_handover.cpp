/*
 * Hands a gis-export command line over to a separate program. is_gis_export parses the arguments
 * with the ordinary option parser. run_gis_program then replaces this process with that program
 * through execv, passing the same argument array with only argv[0] changed. cmd_gis_export only
 * reports that the other program does the work.
 */
#include "app/cli/gis_handover.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"

namespace kelvara::cli {
namespace {
constexpr const char* kGisProgram = "kelvara-cli-gis";
}  // namespace

bool is_gis_export(const std::vector<std::string>& args) {
  // A command line that fails to parse is not taken as gis-export, so its errors come from this
  // program's own parser.
  const ParseResult parsed = parse_options(args);
  return parsed.options && parsed.options->command == Command::kGisExport;
}

int run_gis_program(char** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const fs::path candidates[] = {folder / kGisProgram,
                                 folder.parent_path() / "libexec" / "kelvara" / kGisProgram};
  for (const fs::path& candidate : candidates) {
    if (!fs::is_regular_file(candidate, ec)) continue;
    const std::string path = candidate.string();
    // argv[0] points into path; that is enough here, since execv either replaces the process or
    // returns straight into the lines below.
    argv[0] = const_cast<char*>(path.c_str());
    ::execv(path.c_str(), argv);
    // execv returns only when it fails, and errno then says why; the later candidate is not tried.
    std::cerr << "kelvara-cli: GIS 出力のプログラム " << path
              << " を起動できません: " << std::strerror(errno) << "\n";
    return kFailed;
  }
  std::cerr << "kelvara-cli: GIS 出力のプログラム " << kGisProgram << " が "
            << candidates[0].parent_path().string() << " にも "
            << candidates[1].parent_path().string() << " にもありません\n";
  return kFailed;
}

// Reached only when the command line was not recognised as gis-export above, which the parser
// does not allow; said plainly all the same.
int cmd_gis_export(Context& ctx) {
  ctx.message("GIS 出力は kelvara-cli-gis が行います");
  return kFailed;
}

}  // namespace kelvara::cli
