// tolvexmini as a test builds it: the program itself, which in addition writes what it shows
// into the file named by its environment's TOLVEXMINI_SUMMARY_FILE after every load (one line
// a parcel and a point, after the process id), for the launch test to compare. It is built
// under the viewer's own name into a folder of its own, where the test's plot button finds it.
#include <QCoreApplication>
#include <QSaveFile>

#include "platform/qt/qt_text.h"
#include "viewer/desktop/viewer_main.h"

int main(int argc, char* argv[]) {
  using kelvara::viewer::ViewerWindow;
  return kelvara::viewer::viewer_main(argc, argv, [](ViewerWindow& window) {
    QObject::connect(&window, &ViewerWindow::document_shown, &window, [&window] {
      const QString path = qEnvironmentVariable("TOLVEXMINI_SUMMARY_FILE");
      const kelvara::viewer::Document* doc = window.document();
      if (path.isEmpty() || doc == nullptr) return;
      QSaveFile out(path);  // whole or not at all: the test may be waiting for it
      if (!out.open(QIODevice::WriteOnly)) return;
      std::string text = "pid " + std::to_string(QCoreApplication::applicationPid()) + "\n";
      text +=
          doc->loaded() ? kelvara::viewer::model_summary(doc->model) : "error " + doc->error + "\n";
      out.write(text.data(), static_cast<qint64>(text.size()));
      out.commit();
    });
  });
}
