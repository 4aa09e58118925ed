// kelvara: the desktop program. `kelvara FILE.SIM` (as a file manager starts it) loads that
// file at once. The SIMA export options, the last folder and the window's place are
// remembered between sessions; the loaded data live in memory until the window is closed.
#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/survey_store.h"
#include "kelvara_version.h"
#include "pdf/report_pdf.h"
#include "platform/file_io.h"
#include "platform/printer_surface.h"
#include "platform/qt/guarded_application.h"
#include "platform/qt/qt_locale.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_text.h"
#include "ui/main_window.h"
#include "ui/session.h"

int main(int argc, char* argv[]) {
  // The version answers without a display, for scripts and package checks.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("kelvara " KELVARA_VERSION);
    return 0;
  }
  // No file the program writes may take the place of a closed standard stream (Qt's notes to
  // standard error would land in it).
  kelvara::file_io::prepare_standard_streams();
  if (!kelvara::display_available()) {
    std::fputs(
        "kelvara: no display: set DISPLAY (X11) or WAYLAND_DISPLAY, or run it inside "
        "a virtual X server (xvfb-run -a kelvara); scripts/run.sh does this for you\n",
        stderr);
    return 1;
  }
  kelvara::GuardedApplication app(argc, argv);
  kelvara::hold_running_mark();
  // The installed desktop entry and icon theme name the window and give it its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("kelvara"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kelvara")));
  kelvara::install_japanese_translations(app);
  kelvara::install_font_substitutions();

  kelvara::QtServices services;
  kelvara::SettingsStore& settings = services.settings;
  auto store = std::make_unique<kelvara::SurveyStore>();
  app.set_messages(&services.messages);
  kelvara::QtPrinterSurface printer(services.messages, services.files,
                                    kelvara::pdf::report_pdf_opener(kelvara::system_font_finder()));
  kelvara::MainWindow window(*store, services.services(), printer);
  kelvara::restore_export_options(window.context().sima_options, settings);
  services.set_parent(&window);
  kelvara::restore_window_place(window, settings);
  window.show();
  kelvara::settle_window_place(window, settings);

  // Qt has taken its own options out of the arguments; the first one left is a file to load.
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() > 1) window.load_path(kelvara::to_utf8(arguments.at(1)));

  const int status = QApplication::exec();
  kelvara::save_export_options(window.context().sima_options, settings);
  kelvara::save_window_place(window, settings);
  app.set_messages(nullptr);  // the services go before the application object
  return status;
}
