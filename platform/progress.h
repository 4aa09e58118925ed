#pragma once
// Feedback for commands that take more than a moment: a busy pointer while the command runs,
// and for long prints and exports a progress display that the user may stop. The code that
// works reports its steps; the desktop decides what to show (nothing for a short task).
#include <cstdint>
#include <string>

namespace kelvara {

class Progress {
 public:
  virtual ~Progress() = default;

  // A command that may take a while starts or ends (the busy pointer); calls nest.
  virtual void begin_busy() = 0;
  virtual void end_busy() = 0;

  // A task of total steps starts; what says what is being made ("印刷しています" ...). A total
  // of 0 is a task whose length is not known: it shows that it works, not how far.
  virtual void start(const std::string& what, std::int64_t total) = 0;
  // done of total steps are finished. False once the user has asked to stop: the task then
  // undoes what it began (no half-written file) and calls finish.
  virtual bool advance(std::int64_t done) = 0;
  virtual void finish() = 0;

  // An instance that shows nothing and never stops a task (batch runs, tests).
  static Progress& none();
};

// The busy pointer for one scope.
class BusyScope {
 public:
  explicit BusyScope(Progress& progress) : progress_(progress) { progress_.begin_busy(); }
  ~BusyScope() { progress_.end_busy(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Progress& progress_;
};

// One task from start to finish, however the scope is left.
class ProgressTask {
 public:
  ProgressTask(Progress& progress, const std::string& what, std::int64_t total)
      : progress_(progress) {
    progress_.start(what, total);
  }
  ~ProgressTask() { done(); }
  ProgressTask(const ProgressTask&) = delete;
  ProgressTask& operator=(const ProgressTask&) = delete;

  // False once the user has asked to stop.
  bool step(std::int64_t done) { return progress_.advance(done); }

  // Ends the task before the scope does: the last stage (a file written at the end of a job)
  // may end in a message, which must not open under the progress display.
  void done() {
    if (open_) progress_.finish();
    open_ = false;
  }

 private:
  Progress& progress_;
  bool open_ = true;
};

}  // namespace kelvara
