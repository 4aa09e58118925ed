#include <iostream>

#include "app/cli/cli.h"
#ifdef KELVARA_CLI_HANDOVER
#include "app/cli/handover.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef KELVARA_CLI_HANDOVER
  if (kelvara::cli::needs_full_program(args)) return kelvara::cli::run_full_program(argv);
#endif
  return kelvara::cli::run(args, std::cout, std::cerr);
}
