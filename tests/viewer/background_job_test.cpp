// The viewer's one helper for work on another thread: only the job running now reports, a job
// that runs out of memory gives its own failure, and an output waited for returns its result.
#include "viewer/desktop/background_job.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <atomic>
#include <new>
#include <string>
#include <thread>

#include "platform/scripted.h"

namespace kelvara::viewer {
namespace {

std::string no_memory() { return "no memory"; }

TEST(ViewerBackgroundJob, OnlyTheJobStartedLastIsHeardAndTaken) {
  QObject owner;
  BackgroundJob<std::string> job(&owner);
  std::atomic<bool> release{false};
  int heard = 0;
  // The first job is still running when a second one replaces it (another survey opened), and
  // ends after it: its result is never delivered.
  job.start(
      [&release] {
        while (!release) std::this_thread::yield();
        return std::string("old");
      },
      no_memory, [&heard] { ++heard; });
  job.start([] { return std::string("new"); }, no_memory, [&heard] { ++heard; });
  EXPECT_TRUE(QTest::qWaitFor([&heard] { return heard == 1; }, 5000));
  release = true;
  QTest::qWait(50);
  EXPECT_EQ(heard, 1);
  ASSERT_TRUE(job.pending());
  EXPECT_EQ(job.take(), "new");
  EXPECT_FALSE(job.pending());
}

TEST(ViewerBackgroundJob, AJobOutOfMemoryGivesItsFailureAndAWaitDeliversAtOnce) {
  QObject owner;
  BackgroundJob<std::string> job(&owner);
  bool heard = false;
  job.start([]() -> std::string { throw std::bad_alloc(); }, no_memory, [&heard] { heard = true; });
  job.wait();  // as the window does when a command needs the result now
  EXPECT_EQ(job.take(), "no memory");
  // Taken: the finished signal still queued reports nothing.
  QTest::qWait(20);
  EXPECT_FALSE(heard);
  job.drop();  // nothing pending: no harm
  EXPECT_FALSE(job.pending());
}

TEST(ViewerBackgroundJob, AnOutputWaitedForReturnsItsResultAndHearsTheCancel) {
  ScriptedProgress progress;
  progress.stop_at = 0;  // the user cancels as soon as the progress shows
  const bool stopped =
      run_in_background(progress, "書き出しています", [](const std::atomic<bool>& stop) {
        while (!stop) std::this_thread::yield();
        return true;
      });
  EXPECT_TRUE(stopped);
  ASSERT_EQ(progress.tasks.size(), 1u);
  EXPECT_TRUE(progress.tasks[0].finished);
}

}  // namespace
}  // namespace kelvara::viewer
