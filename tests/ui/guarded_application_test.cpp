// The desktop program's application object: memory that runs out inside a command (here a
// button whose handler fails to allocate) ends that command with a message; the program and
// its event loop go on.
#include "platform/qt/guarded_application.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <new>

#include "platform/scripted.h"

namespace kelvara {
namespace {

TEST(GuardedApplication, AnAllocationFailureInACommandEndsItWithAMessage) {
  static int argc = 1;
  static char name[] = "kelvara-test";
  static char* argv[] = {name, nullptr};
  GuardedApplication app(argc, argv);
  ScriptedMessages messages;
  app.set_messages(&messages);

  QPushButton button(QStringLiteral("ファイルロード"));
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&clicks] {
    if (++clicks == 1) throw std::bad_alloc();
  });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(messages.shown, std::vector<std::string>{kOutOfMemoryMessage});
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(messages.shown.size(), 1u);
  app.set_messages(nullptr);
}

}  // namespace
}  // namespace kelvara
