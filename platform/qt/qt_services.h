#pragma once
// The platform interfaces on Qt Widgets: message boxes, the input box, the file dialog, the
// clipboard, starting another program and the clock.
#include "platform/services.h"

class QWidget;

namespace kelvara {

// The window over which a service shows its modal dialogs (none: centred on the screen).
class DialogParent {
 public:
  void set_parent(QWidget* parent) { parent_ = parent; }

 protected:
  QWidget* parent_ = nullptr;
};

// Modal message boxes titled "Kelvara".
class QtMessageBox : public MessageBox, public DialogParent {
 public:
  void show(const std::string& text) override;
  bool ask_ok_cancel(const std::string& text) override;
};

class QtInputBox : public InputBox, public DialogParent {
 public:
  std::string ask(const std::string& prompt, const std::string& title,
                  const std::string& default_text, int x_twips, int y_twips) override;
};

// An open-style file dialog that also accepts a name that does not exist yet, since the same
// dialog chooses the files the program writes.
class QtFileChooser : public FileChooser, public DialogParent {
 public:
  std::optional<std::string> choose(const FileChoice& choice) override;

  // "*.SIM|*.SIM" (description|pattern, pairs separated by bars) as a Qt name filter list.
  static std::string qt_filter(const std::string& filter);
};

class QtClipboard : public Clipboard {
 public:
  void clear() override;
  void set_text(const std::string& text) override;
  std::string text() const override;
};

class QtLauncher : public Launcher {
 public:
  std::string program_folder() const override;
  bool exists(const std::string& path) const override;
  bool start(const std::string& path) override;  // no shell, no arguments
};

class SystemClock : public Clock {
 public:
  Date today() const override;
};

// The Japanese Windows faces that the window and the reports name, mapped to the installed
// IPA faces: "ＭＳ ゴシック" to IPAGothic (a full-width character exactly two half-width ones, so
// the list's columns line up), "ＭＳ Ｐゴシック" (the window's captions) to IPAPGothic and
// "ＭＳ 明朝" to IPAMincho. Call once after the application object exists.
void install_font_substitutions();

// Whether a display can be opened: on Linux, DISPLAY (X11) or WAYLAND_DISPLAY is set, or a
// platform is named in QT_QPA_PLATFORM. Qt aborts when it finds none; the programs say instead
// what they need.
bool display_available();

// One of each, for the desktop program.
struct QtServices {
  QtMessageBox messages;
  QtInputBox input;
  QtFileChooser files;
  QtClipboard clipboard;
  QtLauncher launcher;
  SystemClock clock;

  void set_parent(QWidget* parent) {
    messages.set_parent(parent);
    input.set_parent(parent);
    files.set_parent(parent);
  }
  Services services() { return Services{messages, input, files, clipboard, launcher, clock}; }
};

}  // namespace kelvara
