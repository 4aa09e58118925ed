#include <iostream>

#include "app/cli/cli.h"
#include "platform/file_io.h"
#ifdef KELVARA_CLI_HANDOVER
#include "app/cli/handover.h"
#endif

int main(int argc, char** argv) {
  kelvara::file_io::prepare_standard_streams();
  std::vector<std::string> args = kelvara::file_io::program_arguments(argc, argv);
#ifdef KELVARA_CLI_HANDOVER
  // The GIS export and PDF printing live in a second program, so that this one starts without
  // loading GDAL or Qt.
  if (kelvara::cli::needs_full_program(args)) return kelvara::cli::run_full_program(argv);
#endif
  return kelvara::cli::run(args, std::cout, std::cerr);
}
