#pragma once
// kelvara-cli as a library call, so that tests run it in-process with their own streams.
#include <ostream>
#include <string>
#include <vector>

namespace kelvara::cli {

// args are the arguments after the program name. Returns the exit status: 0 done, 1 the
// command refused or failed (message on err), 2 a usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kelvara::cli
