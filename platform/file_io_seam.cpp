// The step from the file layer's outputs to the system, and nothing else: a program may link
// its own definitions of these functions in place of this file (file_io_internal.h).
#include "platform/file_io_internal.h"

namespace kelvara::file_io {

Written write_some(NativeFile file, std::string_view bytes) { return system_write(file, bytes); }

std::optional<Error> before_placing(const std::string& /*target*/) { return std::nullopt; }

#ifndef _WIN32
bool unnamed_files_possible() { return system_has_unnamed_files(); }
#endif

}  // namespace kelvara::file_io
