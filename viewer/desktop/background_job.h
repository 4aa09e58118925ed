#pragma once
// Work the viewer hands to another thread, so that its window stays painted and usable while a
// large survey or map is read, checked, compared or fitted, or written out. One helper for all of
// them: the work runs on the thread pool, its result comes back on the window's thread, a result
// nobody wants any more (a survey closed meanwhile) is dropped, and a lack of memory on the way
// becomes the job's own failure, which the window shows as it shows any other.
#include <QEventLoop>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/progress.h"

namespace kelvara::viewer {

// One job of one kind at a time, owned by the window (owner). start() runs the work and calls
// finished on the owner's thread when it has ended; finished (or whoever cannot wait) takes the
// result with take().
template <class Result>
class BackgroundJob {
 public:
  explicit BackgroundJob(QObject* owner) : owner_(owner) {}
  ~BackgroundJob() { drop(); }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs work() on another thread; out_of_memory() is the result instead when the work runs out
  // of memory. A job started before and not taken is dropped.
  template <class Work, class OutOfMemory>
  void start(Work work, OutOfMemory out_of_memory, std::function<void()> finished) {
    launch(
        [work = std::move(work), out_of_memory = std::move(out_of_memory)]() mutable -> Result {
          try {
            return work();
          } catch (const std::bad_alloc&) {
            return out_of_memory();
          }
        },
        std::move(finished));
  }
  // Runs work() on another thread; what it throws is thrown again by take().
  template <class Work>
  void start(Work work, std::function<void()> finished) {
    launch(std::move(work), std::move(finished));
  }

  // Whether a job was started whose result has not been taken or dropped.
  bool pending() const { return watcher_ != nullptr; }
  // Waits (blocking the window's thread) until the pending job has ended.
  void wait() const {
    if (watcher_ != nullptr) watcher_->waitForFinished();
  }
  // The pending job's result; it must have ended (after finished, or wait()).
  Result take() {
    QFutureWatcher<Result>* done = std::exchange(watcher_, nullptr);
    Result result = done->future().takeResult();
    done->deleteLater();
    return result;
  }
  // Forgets the pending job: it runs out on its thread and its result is thrown away.
  void drop() {
    if (QFutureWatcher<Result>* dropped = std::exchange(watcher_, nullptr)) dropped->deleteLater();
  }

 private:
  template <class Work>
  void launch(Work work, std::function<void()> finished) {
    drop();
    watcher_ = new QFutureWatcher<Result>(owner_);
    QFutureWatcher<Result>* started = watcher_;
    QObject::connect(started, &QFutureWatcherBase::finished, owner_,
                     [this, started, finished = std::move(finished)] {
                       // Only the job running now reports; one dropped meanwhile is not heard.
                       if (started == watcher_ && finished) finished();
                     });
    started->setFuture(QtConcurrent::run(std::move(work)));
  }

  QObject* owner_;
  QFutureWatcher<Result>* watcher_ = nullptr;
};

// Runs work(stop) on another thread and returns its result, for an output the user waits for:
// meanwhile progress shows what as a task without a known length; a cancel there stores true in
// stop, which the work looks at to end early without leaving anything behind. Paints and timers
// run; what the user does waits for the progress dialog, which takes it once it shows (it is
// modal), so no second command starts in the middle of this one. The work must not throw.
template <class Work>
auto run_in_background(Progress& progress, const std::string& what, Work work)
    -> std::invoke_result_t<Work&, const std::atomic<bool>&> {
  using Result = std::invoke_result_t<Work&, const std::atomic<bool>&>;
  // Shared with the thread, which may outlive this call's frame only by the moment it takes to
  // return its result.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  QEventLoop wait;
  BackgroundJob<Result> job(&wait);
  QTimer tick;  // the progress display is looked at (and its cancel button) this often
  tick.setInterval(30);
  QObject::connect(&tick, &QTimer::timeout, &wait, &QEventLoop::quit);
  bool ended = false;
  {
    ProgressTask task(progress, what, 0);
    // A cancel that came before the work starts is seen by the work at once.
    if (!task.step(0)) stop->store(true);
    job.start([work = std::move(work),
               stop]() mutable { return work(static_cast<const std::atomic<bool>&>(*stop)); },
              [&wait, &ended] {
                ended = true;
                wait.quit();
              });
    tick.start();
    while (!ended) {
      wait.exec(QEventLoop::ExcludeUserInputEvents);
      if (!task.step(0)) stop->store(true);
    }
  }
  job.wait();
  return job.take();
}

}  // namespace kelvara::viewer
