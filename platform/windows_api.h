#pragma once
// The Windows API, as the parts of the program that call it include it: without the rarely used
// parts of windows.h, and without its min and max macros, which would stand in for std::min and
// std::max.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
