#pragma once
// The desktop program's application object. Every command runs inside one event; when memory
// runs out in it, the command ends with a message and the program goes on (the load empties
// the data set itself before it reports).
#include <QApplication>

#include "platform/services.h"

namespace kelvara {

inline constexpr const char* kOutOfMemoryMessage = "メモリーが足りないため、操作を中止しました。";

class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  // Where the message goes; without one it goes to standard error.
  void set_messages(MessageBox* messages) { messages_ = messages; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  MessageBox* messages_ = nullptr;
};

}  // namespace kelvara
