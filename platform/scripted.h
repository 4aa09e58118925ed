#pragma once
// Scripted stand-ins for the desktop services: they play canned answers and record what was
// asked. Tests use them in place of dialogs; the batch front end uses them with answers taken
// from its options and messages echoed to standard error.
#include <deque>
#include <ostream>
#include <set>
#include <vector>

#include "platform/services.h"

namespace kelvara {

class ScriptedMessages : public MessageBox {
 public:
  std::vector<std::string> shown;     // every text shown, in order (questions too)
  std::vector<std::string> informed;  // those of them shown as information, not as a warning
  std::deque<bool> answers;           // answers to ask_ok_cancel; OK when none is left
  // When set, each text is written there, one a line, and not kept in shown: a batch run
  // that reports millions of records holds none of its messages.
  std::ostream* echo = nullptr;

  void show(const std::string& text) override;
  void inform(const std::string& text) override;
  bool ask_ok_cancel(const std::string& text) override;
};

class ScriptedInput : public InputBox {
 public:
  struct Request {
    std::string prompt, title, default_text;
    int x_twips = 0, y_twips = 0;
  };
  std::vector<Request> requests;
  std::deque<std::optional<std::string>> answers;  // nullopt: accept the default text

  std::string ask(const std::string& prompt, const std::string& title,
                  const std::string& default_text, int x_twips, int y_twips) override;
};

class ScriptedFiles : public FileChooser {
 public:
  std::vector<FileChoice> requests;
  std::deque<std::optional<std::string>> answers;  // nullopt: cancelled; none left: cancelled

  std::optional<std::string> choose(const FileChoice& choice) override;
};

class MemoryClipboard : public Clipboard {
 public:
  std::string content;
  int clears = 0;
  int sets = 0;

  void clear() override {
    ++clears;
    content.clear();
  }
  void set_text(const std::string& text) override {
    ++sets;
    content = text;
  }
  std::string text() const override { return content; }
};

class ScriptedLauncher : public Launcher {
 public:
  std::string folder = "/opt/kelvara";
  std::set<std::string> existing;    // paths that exist
  std::vector<std::string> started;  // paths started, in order

  std::string program_folder() const override { return folder; }
  bool exists(const std::string& path) const override { return existing.count(path) > 0; }
  bool start(const std::string& path) override {
    started.push_back(path);
    return true;
  }
};

class FixedClock : public Clock {
 public:
  Date date{2026, 12, 13};
  Date today() const override { return date; }
};

// Records the busy scopes and tasks; stop_at makes the user stop a task once that many steps
// are done.
class ScriptedProgress : public Progress {
 public:
  struct Task {
    std::string what;
    std::int64_t total = 0;
    std::int64_t last_done = -1;  // the last step reported
    bool finished = false;
  };
  std::vector<Task> tasks;
  int busy_depth = 0;   // scopes open now
  int busy_scopes = 0;  // scopes opened in all
  std::optional<std::int64_t> stop_at;

  void begin_busy() override {
    ++busy_depth;
    ++busy_scopes;
  }
  void end_busy() override { --busy_depth; }
  void start(const std::string& what, std::int64_t total) override {
    tasks.push_back(Task{what, total, -1, false});
  }
  bool advance(std::int64_t done) override {
    if (!tasks.empty()) tasks.back().last_done = done;
    return !(stop_at && done >= *stop_at);
  }
  void finish() override {
    if (!tasks.empty()) tasks.back().finished = true;
  }
};

// One of each, wired into a Services bundle.
struct ScriptedServices {
  ScriptedMessages messages;
  ScriptedInput input;
  ScriptedFiles files;
  MemoryClipboard clipboard;
  ScriptedLauncher launcher;
  FixedClock clock;
  ScriptedProgress progress;
  MemorySettings settings;

  Services services() {
    return Services{messages, input, files, clipboard, launcher, clock, progress, settings};
  }
};

}  // namespace kelvara
