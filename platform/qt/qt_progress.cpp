#include "platform/qt/qt_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <limits>

#include "platform/qt/qt_text.h"

namespace kelvara {
namespace {

constexpr qint64 kUpdateEveryMs = 50;  // the dialog is updated (and events run) this often

}  // namespace

QtProgress::QtProgress() = default;

QtProgress::~QtProgress() {
  dialog_.reset();
  for (; busy_depth_ > 0; --busy_depth_) QApplication::restoreOverrideCursor();
}

void QtProgress::begin_busy() {
  if (busy_depth_++ == 0) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Repaint what a closed dialog uncovered before the work holds the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void QtProgress::end_busy() {
  if (busy_depth_ == 0) return;
  if (--busy_depth_ == 0) QApplication::restoreOverrideCursor();
}

void QtProgress::start(const std::string& what, std::int64_t total) {
  begin_busy();
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  scale_ = total > kMax ? total / kMax + 1 : 1;
  // A maximum of 0 makes the bar a busy indicator.
  dialog_ = std::make_unique<QProgressDialog>(
      to_qstring(what), QStringLiteral("キャンセル"), 0,
      static_cast<int>(std::max<std::int64_t>(total, 0) / scale_), parent_);
  dialog_->setObjectName(QStringLiteral("progress"));
  dialog_->setWindowTitle(QStringLiteral("Kelvara"));
  // Nothing else may be used while the task works: the events that keep the windows painted
  // would otherwise start a second command in the middle of this one.
  dialog_->setWindowModality(Qt::ApplicationModal);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setMinimumDuration(show_after_ms_);
  dialog_->setValue(0);
  since_update_.start();
}

bool QtProgress::advance(std::int64_t done) {
  if (!dialog_) return true;
  if (since_update_.elapsed() >= kUpdateEveryMs) {
    since_update_.restart();
    // Once the dialog shows, setting its value runs the pending events (it is modal): the
    // windows repaint and a click on the cancel button arrives.
    const int value = static_cast<int>(std::min<std::int64_t>(done / scale_, dialog_->maximum()));
    if (value != dialog_->value()) {
      dialog_->setValue(value);
    } else if (dialog_->isVisible()) {
      // An unchanged value (a task of unknown length) runs no events in setValue: they are run
      // here, so that the cancel button still answers.
      QCoreApplication::processEvents();
    }
  }
  return !dialog_->wasCanceled();
}

void QtProgress::finish() {
  if (!dialog_) return;
  dialog_.reset();
  end_busy();
}

}  // namespace kelvara
