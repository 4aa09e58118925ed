/*
 * Provides the shared Progress that shows nothing; its advance always answers true, so a task run
 * with it is never stopped.
 */
#include "platform/progress.h"

namespace kelvara {
namespace {

class NoProgress : public Progress {
 public:
  void begin_busy() override {}
  void end_busy() override {}
  void start(const std::string&, std::int64_t) override {}
  bool advance(std::int64_t) override { return true; }
  void finish() override {}
};

}  // namespace

Progress& Progress::none() {
  static NoProgress instance;
  return instance;
}

}  // namespace kelvara
