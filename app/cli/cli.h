#pragma once
// kelvara-cli as a library call, so that tests run it in-process with their own streams.
#include <ostream>
#include <string>
#include <vector>

namespace kelvara {
struct SurveyStore;
}

namespace kelvara::cli {

// args are the arguments after the program name. Returns the exit status: 0 done, 1 the
// command refused or failed (message on err), 2 a usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same on a data set that the caller keeps, for callers that run many commands (a data
// set at its full capacity takes a noticeable moment to make).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        SurveyStore& store);

}  // namespace kelvara::cli
