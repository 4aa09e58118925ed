#include <iostream>

#include "app/cli/cli.h"
#ifdef KELVARA_CLI_GIS_HANDOVER
#include "app/cli/gis_handover.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef KELVARA_CLI_GIS_HANDOVER
  if (kelvara::cli::is_gis_export(args)) return kelvara::cli::run_gis_program(argv);
#endif
  return kelvara::cli::run(args, std::cout, std::cerr);
}
