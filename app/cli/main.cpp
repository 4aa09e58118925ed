#include <iostream>

#include "app/cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kelvara::cli::run(args, std::cout, std::cerr);
}
