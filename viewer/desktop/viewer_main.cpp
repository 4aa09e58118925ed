// tolvexmini: the plot viewer. The plot button of kelvara puts the selected parcels on the
// clipboard as plot text and starts this program from its own folder without arguments; it
// can also open a SIMA file, and draw without a window for scripts (--render).
#include "viewer/desktop/viewer_main.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/file_io.h"
#include "platform/qt/qt_locale.h"
#include "platform/qt/qt_services.h"
#include "viewer/desktop/viewer_cli.h"

int kelvara::viewer::viewer_main(int argc, char* argv[],
                                 const std::function<void(ViewerWindow&)>& prepare) {
  using kelvara::viewer::ViewerArgs;
  // The arguments as UTF-8 on Windows (a file in a Japanese folder), as given elsewhere.
  const ViewerArgs args =
      kelvara::viewer::parse_viewer_args(kelvara::file_io::program_arguments(argc, argv));
  switch (args.mode) {
    case ViewerArgs::Mode::kUsageError:
      std::cerr << "tolvexmini: " << args.error << "\n" << kelvara::viewer::viewer_usage();
      return 2;
    case ViewerArgs::Mode::kHelp:
      std::cout << kelvara::viewer::viewer_usage();
      return 0;
    case ViewerArgs::Mode::kRender: {
      // Drawing needs no screen: without one, Qt's offscreen platform serves.
      if (!kelvara::display_available()) qputenv("QT_QPA_PLATFORM", "offscreen");
      QGuiApplication app(argc, argv);
      kelvara::install_font_substitutions();
      const kelvara::QtClipboard clipboard;
      const kelvara::SystemClock clock;
      return kelvara::viewer::run_render(args, clipboard, clock, std::cerr);
    }
    case ViewerArgs::Mode::kWindow:
      break;
  }
  if (!kelvara::display_available()) {
    std::fputs(
        "tolvexmini: no display: set DISPLAY (X11) or WAYLAND_DISPLAY, or run it inside a "
        "virtual X server (xvfb-run -a tolvexmini); --render draws without one\n",
        stderr);
    return 1;
  }
  QApplication app(argc, argv);
  kelvara::hold_running_mark();  // the installer does not replace a running viewer
  QApplication::setApplicationName(QStringLiteral("tolvexmini"));
  // Qt's own dialogs (files, printing, the preview) and standard buttons speak Japanese too.
  kelvara::install_japanese_translations(app);
  kelvara::install_font_substitutions();
  kelvara::QtServices services;
  kelvara::viewer::ViewerWindow window(services.services());
  services.set_parent(&window);
  window.fit_to_screen();
  if (prepare) prepare(window);
  window.show();
  // Read once the window is up, so that it shows at once whatever the clipboard holds.
  QTimer::singleShot(0, &window, [&window, file = args.file] {
    if (file.empty()) {
      window.open_clipboard();
    } else {
      // By its whole path: a name relative to the folder the program started in would leave
      // the survey's outputs without its folder.
      window.open_any(
          QDir::toNativeSeparators(QFileInfo(QString::fromStdString(file)).absoluteFilePath()));
    }
  });
  return QApplication::exec();
}
