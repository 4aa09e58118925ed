#include <iostream>

#include "app/cli/cli.h"
#include "platform/file_io.h"

int main(int argc, char** argv) {
  kelvara::file_io::prepare_standard_streams();
  return kelvara::cli::run(kelvara::file_io::program_arguments(argc, argv), std::cout, std::cerr);
}
