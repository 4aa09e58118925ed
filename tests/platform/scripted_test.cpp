#include "platform/scripted.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelvara {
namespace {

// The batch front end echoes every message to standard error: a file with millions of
// undefined points must not leave millions of messages in memory as well.
TEST(ScriptedMessages, EchoedMessagesAreWrittenAndNotKept) {
  ScriptedMessages messages;
  messages.show("kept");
  std::ostringstream err;
  messages.echo = &err;
  for (int i = 0; i < 1000; ++i) messages.show("message " + std::to_string(i));
  EXPECT_TRUE(messages.ask_ok_cancel("question"));
  EXPECT_EQ(messages.shown, std::vector<std::string>{"kept"});
  EXPECT_TRUE(err.str().starts_with("message 0\nmessage 1\n"));
  EXPECT_TRUE(err.str().ends_with("message 999\nquestion\n"));
}

}  // namespace
}  // namespace kelvara
