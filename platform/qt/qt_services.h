#pragma once
// The platform interfaces on Qt Widgets: message boxes, the input box, the file dialog, the
// clipboard, starting another program, the clock and the progress of long tasks.
#include <QString>

#include "platform/qt/dialog_parent.h"
#include "platform/qt/qt_progress.h"
#include "platform/qt/qt_settings.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace kelvara {

// Modal message boxes whose title and icon tell a warning ("注意 - Kelvara"), information
// ("お知らせ - Kelvara") and a question ("確認 - Kelvara") apart.
class QtMessageBox : public MessageBox, public DialogParent {
 public:
  void show(const std::string& text) override;
  void inform(const std::string& text) override;
  bool ask_ok_cancel(const std::string& text) override;
};

class QtInputBox : public InputBox, public DialogParent {
 public:
  std::string ask(const std::string& prompt, const std::string& title,
                  const std::string& default_text, int x_twips, int y_twips) override;
};

// Qt's file dialog: an open dialog for an existing file, or a save dialog. Given a settings
// store it starts where the last file was opened (an open dialog) or saved (a save dialog)
// when the choice names no folder of its own, also in a later session.
class QtFileChooser : public FileChooser, public DialogParent {
 public:
  std::optional<std::string> choose(const FileChoice& choice) override;
  void set_settings(SettingsStore* settings) { settings_ = settings; }

  // "*.SIM|*.SIM" (description|pattern, pairs separated by bars) as a Qt name filter list.
  static std::string qt_filter(const std::string& filter);

 private:
  SettingsStore* settings_ = nullptr;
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
// "ＭＳ 明朝" to IPAMincho. And one Japanese face for the whole application (message boxes,
// menus, the viewer) where the system's own face writes no Japanese, so that Latin letters are
// not drawn in a serif face beside Gothic kana and kanji. Call once after the application
// object exists.
void install_font_substitutions();

// The Japanese UI face to use instead of family: empty when family writes Japanese itself (or
// no Japanese face is installed); else the first of the usual Japanese UI faces that is there.
QString japanese_ui_face(const QString& family);

// On Windows, holds for the rest of the process the named mutex by which the installer and the
// uninstaller see that Kelvara or its viewer runs (they refuse to replace the programs under
// it). Nothing elsewhere.
void hold_running_mark();

// Whether a display can be opened: on Linux, DISPLAY (X11) or WAYLAND_DISPLAY is set, or a
// platform is named in QT_QPA_PLATFORM. Qt aborts when it finds none; the programs say instead
// what they need.
bool display_available();

// One of each, for the desktop program; the file dialogs start in the folder remembered last.
struct QtServices {
  QtServices() { files.set_settings(&settings); }

  QtMessageBox messages;
  QtInputBox input;
  QtFileChooser files;
  QtClipboard clipboard;
  QtLauncher launcher;
  SystemClock clock;
  QtProgress progress;
  QtSettings settings;

  void set_parent(QWidget* parent) {
    messages.set_parent(parent);
    input.set_parent(parent);
    files.set_parent(parent);
    progress.set_parent(parent);
  }
  Services services() {
    return Services{messages, input, files, clipboard, launcher, clock, progress, settings};
  }
};

}  // namespace kelvara
