#pragma once
// The small interfaces through which the program reaches the desktop: message boxes, the
// input box, file choice, the clipboard, starting another program, the clock, the progress of
// long tasks (progress.h) and what is remembered between sessions (settings.h). The desktop
// program hands Qt implementations to the window; tests and the batch front end hand the
// scripted ones of scripted.h.
#include <optional>
#include <string>

#include "platform/progress.h"
#include "platform/settings.h"

namespace kelvara {

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // A modal message with an OK button about something refused or gone wrong (a warning).
  virtual void show(const std::string& text) = 0;
  // A modal message with an OK button that reports a command done (登録しました).
  virtual void inform(const std::string& text) = 0;
  // A modal question with OK and Cancel; true for OK. It asks before something is replaced,
  // so Cancel is the answer Enter gives.
  virtual bool ask_ok_cancel(const std::string& text) = 0;
};

class InputBox {
 public:
  virtual ~InputBox() = default;
  // Shows prompt and default text; the typed text, or an empty text when cancelled.
  // x and y place the box's top-left corner, in twips from the screen's top-left corner.
  virtual std::string ask(const std::string& prompt, const std::string& title,
                          const std::string& default_text, int x_twips, int y_twips) = 0;
};

struct FileChoice {
  std::string title{};        // empty: the dialog's own title
  std::string filter{};       // as "*.SIM|*.SIM": a description and a pattern, bar-separated
  std::string preset_name{};  // initial file name, may be empty
  // A file to be written: a save dialog that adds default_suffix ("SIM", "txt") to a name
  // typed without one. It asks before an existing file is chosen when ask_overwrite is set;
  // a command that asks itself leaves it cleared, so the question comes once.
  bool save = false;
  std::string default_suffix{};
  bool ask_overwrite = false;
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Shows a file dialog (an open dialog for an existing file unless choice.save); the chosen
  // path, or nothing when cancelled.
  virtual std::optional<std::string> choose(const FileChoice& choice) = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void clear() = 0;
  virtual void set_text(const std::string& text) = 0;  // replaces whatever it held
  virtual std::string text() const = 0;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // The folder that holds the running program's executable, without a trailing slash.
  virtual std::string program_folder() const = 0;
  virtual bool exists(const std::string& path) const = 0;
  // Starts the program at path directly (no shell), with no arguments, without waiting.
  virtual bool start(const std::string& path) = 0;
};

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date today() const = 0;  // the local date
};

// Everything the outputs may ask of the platform, handed over as one bundle.
struct Services {
  MessageBox& messages;
  InputBox& input;
  FileChooser& files;
  Clipboard& clipboard;
  Launcher& launcher;
  Clock& clock;
  Progress& progress;
  SettingsStore& settings;
};

}  // namespace kelvara
