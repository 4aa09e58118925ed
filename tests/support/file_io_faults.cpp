// The file layer's step to the system as the tests link it, in place of
// platform/file_io_seam.cpp: every call is passed on to the system, except while a WriteFault or
// use_named_temporaries is in force.
#include "tests/support/file_io_faults.h"

#include "platform/file_io_internal.h"

namespace kelvara {
namespace {

int failing_errno = 0;    // the errno every write fails with; 0 for none
bool named_only = false;  // temporary files get a name from the start

}  // namespace

namespace testing {

WriteFault::WriteFault(int error) : previous_(failing_errno) { failing_errno = error; }
WriteFault::~WriteFault() { failing_errno = previous_; }

void use_named_temporaries(bool named) { named_only = named; }

}  // namespace testing

namespace file_io {

Written write_some(NativeFile file, std::string_view bytes) {
  if (failing_errno != 0) return Written{0, error_from_errno(failing_errno)};
  return system_write(file, bytes);
}

#ifndef _WIN32
bool unnamed_files_possible() { return !named_only && system_has_unnamed_files(); }
#endif

}  // namespace file_io
}  // namespace kelvara
