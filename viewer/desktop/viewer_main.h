#pragma once
// The whole of tolvexmini's main(): the command line, the headless render or the window.
#include <functional>

#include "viewer/desktop/viewer_window.h"

namespace kelvara::viewer {

// Runs the viewer as the program does; prepare, when given, sees the window before it shows
// (a test build of the viewer connects to what it shows).
int viewer_main(int argc, char* argv[], const std::function<void(ViewerWindow&)>& prepare = {});

}  // namespace kelvara::viewer
