#pragma once
// Shared by the implementations of the file layer; not for its users.
#include "platform/file_io.h"

namespace kelvara::file_io {

// Whether id is the protected input (protect_input).
bool is_protected(const FileId& id);

}  // namespace kelvara::file_io
