// The file layer's step to the system as the tests link it, in place of
// platform/file_io_seam.cpp: every call is passed on to the system, except while a WriteFault or
// use_named_temporaries is in force.
#include "tests/support/file_io_faults.h"

#include <utility>

#include "platform/file_io_internal.h"

namespace kelvara {
namespace {

int failing_errno = 0;      // the errno every write fails with; 0 for none
int spared_writes = 0;      // writes that go through before the fault strikes
bool named_only = false;    // temporary files get a name from the start
std::string refused_place;  // the end of the path of the target a set cannot place; empty: none
int refused_place_errno = 0;

}  // namespace

namespace testing {

WriteFault::WriteFault(int error, int spared)
    : previous_(failing_errno), previous_spared_(spared_writes) {
  failing_errno = error;
  spared_writes = spared;
}
WriteFault::~WriteFault() {
  failing_errno = previous_;
  spared_writes = previous_spared_;
}

PlaceFault::PlaceFault(std::string suffix, int error) {
  refused_place = std::move(suffix);
  refused_place_errno = error;
}
PlaceFault::~PlaceFault() { refused_place.clear(); }

void use_named_temporaries(bool named) { named_only = named; }

}  // namespace testing

namespace file_io {

Written write_some(NativeFile file, std::string_view bytes) {
  if (failing_errno != 0 && spared_writes-- <= 0)
    return Written{0, error_from_errno(failing_errno)};
  return system_write(file, bytes);
}

std::optional<Error> before_placing(const std::string& target) {
  if (!refused_place.empty() && target.ends_with(refused_place)) {
    return error_from_errno(refused_place_errno);
  }
  return std::nullopt;
}

#ifndef _WIN32
bool unnamed_files_possible() { return !named_only && system_has_unnamed_files(); }
#endif

}  // namespace file_io
}  // namespace kelvara
