#pragma once
// Runs kelvara-cli in-process and keeps its exit status and both streams.
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"

namespace kelvara::testing {

struct CliRun {
  int status = 0;
  std::string out;
  std::string err;
};

inline CliRun run_cli(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = cli::run(args, out, err);
  return CliRun{status, out.str(), err.str()};
}

}  // namespace kelvara::testing
