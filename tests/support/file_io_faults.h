#pragma once
// Faults of the file system on demand, for every program that links file_io_faults.cpp (every
// test that links the test support): that file stands in for the file layer's step to the
// system (platform/file_io_seam.cpp) and passes every call on unless one of these is in force.

namespace kelvara::testing {

// While it lives, every write of an output file fails with the errno (a full disk without a
// full disk); the fault in force before it comes back however the test leaves the scope.
class WriteFault {
 public:
  explicit WriteFault(int error);
  ~WriteFault();
  WriteFault(const WriteFault&) = delete;
  WriteFault& operator=(const WriteFault&) = delete;

 private:
  int previous_;
};

// Whether temporary files get a name from the start, as on file systems that have no unnamed
// files, until it is set back.
void use_named_temporaries(bool named);

}  // namespace kelvara::testing
