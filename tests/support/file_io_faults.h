#pragma once
// Faults of the file system on demand, for every program that links file_io_faults.cpp (every
// test that links the test support): that file stands in for the file layer's step to the
// system (platform/file_io_seam.cpp) and passes every call on unless one of these is in force.

#include <string>

namespace kelvara::testing {

// While it lives, every write of an output file fails with the errno (a full disk without a
// full disk); the fault in force before it comes back however the test leaves the scope.
// With spared, the first that many writes go through and the fault strikes after them (a disk
// that fills up while the second file of a set is written).
class WriteFault {
 public:
  explicit WriteFault(int error, int spared = 0);
  ~WriteFault();
  WriteFault(const WriteFault&) = delete;
  WriteFault& operator=(const WriteFault&) = delete;

 private:
  int previous_;
  int previous_spared_;
};

// While it lives, a file of a set (file_io::commit_together) whose target's path ends with
// suffix cannot be put in its target's place: it fails with the errno, after the files before it
// were placed.
class PlaceFault {
 public:
  PlaceFault(std::string suffix, int error);
  ~PlaceFault();
  PlaceFault(const PlaceFault&) = delete;
  PlaceFault& operator=(const PlaceFault&) = delete;
};

// Whether temporary files get a name from the start, as on file systems that have no unnamed
// files, until it is set back.
void use_named_temporaries(bool named);

}  // namespace kelvara::testing
