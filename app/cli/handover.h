#pragma once
// kelvara-cli without GDAL and Qt (see app/CMakeLists.txt): the GIS export and printing into a
// PDF file run in kelvara-cli-full, which has every command and those libraries. The command
// is handed over before anything is loaded, so the user sees exactly what kelvara-cli-full
// says and gets its exit status.
#include <string>
#include <vector>

namespace kelvara::cli {

// Whether the arguments are a valid command line of gis-export, map-export, drawing or of print
// with --pdf.
bool needs_full_program(const std::vector<std::string>& args);

// Replaces the process with kelvara-cli-full given the same arguments: it is looked for in the
// folder of this program (a build) and in ../libexec/kelvara (an installation), never on the
// search path. Returns only when it cannot be started: the exit status, after the message.
// On Windows kelvara-cli-full.exe is looked for in this program's folder only, runs as a child
// with the same arguments and console, and its exit status is returned.
int run_full_program(char** argv);

}  // namespace kelvara::cli
