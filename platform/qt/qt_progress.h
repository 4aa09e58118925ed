#pragma once
// Progress on Qt: the busy pointer, and a progress dialog with a cancel button that appears
// when a task has run for half a second and keeps the windows painted while it works.
#include <QElapsedTimer>
#include <memory>

#include "platform/progress.h"
#include "platform/qt/dialog_parent.h"

class QProgressDialog;

namespace kelvara {

class QtProgress : public Progress, public DialogParent {
 public:
  QtProgress();
  ~QtProgress() override;
  QtProgress(const QtProgress&) = delete;
  QtProgress& operator=(const QtProgress&) = delete;

  void begin_busy() override;
  void end_busy() override;
  void start(const std::string& what, std::int64_t total) override;
  bool advance(std::int64_t done) override;
  void finish() override;

  // How long a task runs before its dialog appears (tests show it at once).
  void set_show_after_ms(int ms) { show_after_ms_ = ms; }
  // The dialog of the running task, or none.
  QProgressDialog* dialog() const { return dialog_.get(); }

 private:
  std::unique_ptr<QProgressDialog> dialog_;
  QElapsedTimer since_update_;
  std::int64_t scale_ = 1;  // steps per dialog unit, for totals beyond the dialog's range
  int busy_depth_ = 0;
  int show_after_ms_ = 500;
};

}  // namespace kelvara
