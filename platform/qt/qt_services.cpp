#include "platform/qt/qt_services.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <limits>
#include <vector>

#ifdef Q_OS_WIN
#include "platform/windows_api.h"
#endif

#include "platform/fonts.h"
#include "platform/printer_surface.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/twips.h"
namespace kelvara {
namespace {

// Where the last file was opened, and where the last file was saved: the open dialog starts
// among the survey files, not among the outputs.
constexpr const char* kLastInputFolderKey = "files/last_input_folder";
constexpr const char* kLastFolderKey = "files/last_folder";
constexpr int kFileDialogWidth = 760;
constexpr int kFileDialogHeight = 460;
constexpr int kFileDialogPlacesWidth = 150;

// A message never opens under a progress dialog: while it is up, a progress dialog that shows
// steps aside, and one due to show (its delay running out while the message waits for the user)
// waits. A modal progress dialog over the message would hide it, and on some window systems
// take its input, so that the user could answer neither. Both come back for the rest of the task.
class ProgressAside {
 public:
  ProgressAside() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(widget);
      if (progress == nullptr) continue;
      held_.push_back(Held{progress, progress->isVisible(), progress->minimumDuration()});
      if (progress->isVisible()) progress->hide();
      // The delay's timer is the dialog's own; stopped, the dialog shows only when told.
      for (QTimer* timer : progress->findChildren<QTimer*>()) timer->stop();
      progress->setMinimumDuration(std::numeric_limits<int>::max());
    }
  }
  ~ProgressAside() {
    for (const Held& held : held_) {
      if (held.dialog.isNull()) continue;
      held.dialog->setMinimumDuration(held.delay_ms);
      if (held.shown) held.dialog->show();
    }
  }
  ProgressAside(const ProgressAside&) = delete;
  ProgressAside& operator=(const ProgressAside&) = delete;

 private:
  struct Held {
    QPointer<QProgressDialog> dialog;
    bool shown;
    int delay_ms;
  };
  std::vector<Held> held_;
};

}  // namespace

void QtMessageBox::show(const std::string& text) {
  const NormalPointer pointer;
  const ProgressAside aside;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("注意 - Kelvara"), to_qstring(text),
                  QMessageBox::Ok, parent_);
  box.exec();
}

void QtMessageBox::inform(const std::string& text) {
  const NormalPointer pointer;
  const ProgressAside aside;
  QMessageBox box(QMessageBox::Information, QStringLiteral("お知らせ - Kelvara"), to_qstring(text),
                  QMessageBox::Ok, parent_);
  box.exec();
}

bool QtMessageBox::ask_ok_cancel(const std::string& text) {
  const NormalPointer pointer;
  const ProgressAside aside;
  QMessageBox box(QMessageBox::Question, QStringLiteral("確認 - Kelvara"), to_qstring(text),
                  QMessageBox::Ok | QMessageBox::Cancel, parent_);
  // The only question is whether to replace a file: Enter must not replace it.
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

std::string QtInputBox::ask(const std::string& prompt, const std::string& title,
                            const std::string& default_text, int x_twips, int y_twips) {
  const NormalPointer pointer;
  QInputDialog dialog(parent_);
  dialog.setWindowTitle(to_qstring(title));
  dialog.setLabelText(to_qstring(prompt));
  dialog.setTextValue(to_qstring(default_text));
  QPoint origin;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    origin = screen->geometry().topLeft();
  dialog.move(origin + QPoint(twips_to_pixels(x_twips), twips_to_pixels(y_twips)));
  if (dialog.exec() != QDialog::Accepted) return {};
  return to_utf8(dialog.textValue());
}

std::string QtFileChooser::qt_filter(const std::string& filter) {
  const QStringList parts = to_qstring(filter).split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    entries << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return to_utf8(entries.join(QStringLiteral(";;")));
}

std::optional<std::string> QtFileChooser::choose(const FileChoice& choice) {
  const NormalPointer pointer;
  QFileDialog dialog(parent_);
  // Qt's own dialog on every desktop: the same for every user, and one the program sizes.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  const char* folder_key = choice.save ? kLastFolderKey : kLastInputFolderKey;
  if (!choice.title.empty()) dialog.setWindowTitle(to_qstring(choice.title));
  if (choice.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(to_qstring(choice.default_suffix));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !choice.ask_overwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (!choice.filter.empty()) dialog.setNameFilter(to_qstring(qt_filter(choice.filter)));
  const QFileInfo preset(to_qstring(choice.preset_name));
  if (!choice.preset_name.empty() && preset.dir().exists()) {
    dialog.setDirectory(preset.absolutePath());
    dialog.selectFile(preset.fileName());
  } else {
    // The last folder of this kind; before any output was saved, the survey's folder; else
    // the user's documents (never the folder the program happens to run in).
    QString start;
    for (const char* key : {folder_key, kLastInputFolderKey}) {
      const auto folder = settings_ ? settings_->value(key) : std::nullopt;
      if (folder && QFileInfo(to_qstring(*folder)).isDir()) {
        start = to_qstring(*folder);
        break;
      }
    }
    if (start.isEmpty())
      start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
    dialog.setDirectory(start);
    if (!choice.preset_name.empty()) dialog.selectFile(preset.fileName());
  }
  // Qt's own size elides the file list's columns (sizes, kinds, dates): wider and taller,
  // within the screen it opens on.
  QSize size = dialog.sizeHint().expandedTo(QSize(kFileDialogWidth, kFileDialogHeight));
  if (const QScreen* screen = dialog.screen()) size = size.boundedTo(screen->availableSize());
  dialog.resize(size);
  // The size, kind and date columns take the width their contents need, the name the rest, and
  // the places beside the list show their names whole.
  if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = files->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")))
    splitter->setSizes({kFileDialogPlacesWidth, size.width() - kFileDialogPlacesWidth});
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  // Qt's dialogs name files with '/' on every system; a Windows user reads (and the messages
  // show) the path with the system's own separator.
  if (settings_ != nullptr) {
    settings_->set_value(
        folder_key, to_utf8(QDir::toNativeSeparators(QFileInfo(chosen.first()).absolutePath())));
  }
  return to_utf8(QDir::toNativeSeparators(chosen.first()));
}

void QtClipboard::clear() { QGuiApplication::clipboard()->clear(); }

void QtClipboard::set_text(const std::string& text) {
  QGuiApplication::clipboard()->setText(to_qstring(text));
}

std::string QtClipboard::text() const { return to_utf8(QGuiApplication::clipboard()->text()); }

std::string QtLauncher::program_folder() const {
  return to_utf8(QCoreApplication::applicationDirPath());
}

// A viewer is a program file: a folder of the same name does not count.
bool QtLauncher::exists(const std::string& path) const {
  return QFileInfo(to_qstring(path)).isFile();
}

bool QtLauncher::start(const std::string& path) {
  return QProcess::startDetached(to_qstring(path), QStringList{});
}

Date SystemClock::today() const {
  const QDate date = QDate::currentDate();
  return Date{date.year(), date.month(), date.day()};
}

void hold_running_mark() {
#ifdef Q_OS_WIN
  // Never closed: the system drops it when the process ends, however it ends.
  ::CreateMutexW(nullptr, FALSE, L"KelvaraProgramRunning");
#endif
}

bool display_available() {
#if defined(Q_OS_LINUX)
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
         std::getenv("QT_QPA_PLATFORM") != nullptr;
#else
  return true;
#endif
}

void install_font_substitutions() {
  for (const FaceStandIns& row : face_stand_ins()) {
    QStringList stand_ins;
    for (const char* name : row.stand_ins) stand_ins << QString::fromUtf8(name);
    QFont::insertSubstitutions(QString::fromUtf8(row.face), stand_ins);
  }
}

}  // namespace kelvara
