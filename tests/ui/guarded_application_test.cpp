// The desktop program's application object: memory that runs out inside a command (here an
// object whose handler fails to allocate, as a button's click handler would) ends that command
// with a message; the program and its event loop go on.
#include "platform/qt/guarded_application.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <new>

#include "platform/scripted.h"

namespace kelvara {
namespace {

// A command whose first run fails to allocate. It is delivered as a plain event: a pointer
// event unwound by the exception would leave Qt's own event records behind.
class Command : public QObject {
 public:
  int runs = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (++runs == 1) throw std::bad_alloc();
    return true;
  }
};

TEST(GuardedApplication, AnAllocationFailureInACommandEndsItWithAMessage) {
  static int argc = 1;
  static char name[] = "kelvara-test";
  static char* argv[] = {name, nullptr};
  GuardedApplication app(argc, argv);
  ScriptedMessages messages;
  app.set_messages(&messages);

  Command command;
  QEvent run(QEvent::User);
  QCoreApplication::sendEvent(&command, &run);
  EXPECT_EQ(messages.shown, std::vector<std::string>{kOutOfMemoryMessage});
  QCoreApplication::sendEvent(&command, &run);
  EXPECT_EQ(command.runs, 2);
  EXPECT_EQ(messages.shown.size(), 1u);
  app.set_messages(nullptr);
}

}  // namespace
}  // namespace kelvara
