#pragma once
// Work the window hands to another thread, so that it stays painted while a large survey is
// written out: the window's thread waits for the result, shows the program's progress (a dialog
// with a cancel button once the work has run for a moment) and passes a cancel on to the work.
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/progress.h"

namespace kelvara::viewer {

// Runs work(stop) on another thread and returns its result. Meanwhile progress shows what as a
// task without a known length; a cancel there stores true in stop, which the work looks at to
// end early without leaving anything behind. The work must not throw.
template <class Work>
auto run_in_background(Progress& progress, const std::string& what, Work work)
    -> std::invoke_result_t<Work&, const std::atomic<bool>&> {
  using Result = std::invoke_result_t<Work&, const std::atomic<bool>&>;
  // Shared with the thread, which may outlive this call's frame only by the moment it takes to
  // return its result.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  QFutureWatcher<Result> watcher;
  QEventLoop wait;
  QObject::connect(&watcher, &QFutureWatcherBase::finished, &wait, &QEventLoop::quit);
  QTimer tick;  // the progress display is looked at (and its cancel button) this often
  tick.setInterval(30);
  QObject::connect(&tick, &QTimer::timeout, &wait, &QEventLoop::quit);
  {
    ProgressTask task(progress, what, 0);
    // A cancel that came before the work starts is seen by the work at once.
    if (!task.step(0)) stop->store(true);
    watcher.setFuture(QtConcurrent::run([work = std::move(work), stop]() mutable {
      return work(static_cast<const std::atomic<bool>&>(*stop));
    }));
    tick.start();
    while (!watcher.isFinished()) {
      // Paints and timers run; what the user does waits for the progress dialog, which takes
      // it once it shows (it is modal), so no second command starts in the middle of this one.
      wait.exec(QEventLoop::ExcludeUserInputEvents);
      if (!task.step(0)) stop->store(true);
    }
  }
  watcher.waitForFinished();
  return watcher.future().takeResult();
}

}  // namespace kelvara::viewer
