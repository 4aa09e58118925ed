#pragma once
// Small fonts for the font fuzz target to start from: subsets of the installed faces of both
// outline kinds with a few characters each (none when those faces are not installed).
#include <string>
#include <vector>

namespace kelvara::testing {

std::vector<std::string> font_seeds();

}  // namespace kelvara::testing
