#pragma once
// kelvara-cli without GDAL (see app/CMakeLists.txt): gis-export runs in kelvara-cli-gis, which
// has every command and GDAL. The command is handed over before anything is loaded, so the
// user sees exactly what kelvara-cli-gis says and gets its exit status.
#include <string>
#include <vector>

namespace kelvara::cli {

// Whether the arguments are a valid gis-export command line.
bool is_gis_export(const std::vector<std::string>& args);

// Replaces the process with kelvara-cli-gis given the same arguments: it is looked for in the
// folder of this program (a build) and in ../libexec/kelvara (an installation), never on the
// search path. Returns only when it cannot be started: the exit status, after the message.
int run_gis_program(char** argv);

}  // namespace kelvara::cli
