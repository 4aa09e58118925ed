#include "platform/qt/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QSpacerItem>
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

// Where the last survey was opened: the open dialog starts among the survey files. A save
// dialog starts where its preset names (the survey's own folder): no folder of another job's
// output is remembered, not from another survey, not from another program.
constexpr const char* kLastInputFolderKey = "files/last_input_folder";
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

// A box as wide as its title needs beside the window system's buttons: a short message ("登録
// しました") otherwise makes a box whose title the window system cuts.
void wide_enough_for_its_title(QMessageBox& box) {
  constexpr int kTitleBarButtons = 120;  // close, and the room a window system leaves
  const int title = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(title, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
}

}  // namespace

void QtMessageBox::show(const std::string& text) {
  const NormalPointer pointer;
  const ProgressAside aside;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("注意 - Kelvara"), to_qstring(text),
                  QMessageBox::Ok, parent_);
  wide_enough_for_its_title(box);
  box.exec();
}

void QtMessageBox::inform(const std::string& text) {
  const NormalPointer pointer;
  const ProgressAside aside;
  QMessageBox box(QMessageBox::Information, QStringLiteral("お知らせ - Kelvara"), to_qstring(text),
                  QMessageBox::Ok, parent_);
  wide_enough_for_its_title(box);
  box.exec();
}

bool QtMessageBox::ask_ok_cancel(const std::string& text) {
  const NormalPointer pointer;
  const ProgressAside aside;
  QMessageBox box(QMessageBox::Question, QStringLiteral("確認 - Kelvara"), to_qstring(text),
                  QMessageBox::Ok | QMessageBox::Cancel, parent_);
  // The only question is whether to replace a file: Enter must not replace it.
  box.setDefaultButton(QMessageBox::Cancel);
  wide_enough_for_its_title(box);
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
  // A preset with a folder starts the dialog there; a bare name has none (its "." would be the
  // folder the program happens to run in).
  if (!choice.preset_name.empty() && preset.isAbsolute() && preset.dir().exists()) {
    dialog.setDirectory(preset.absolutePath());
    dialog.selectFile(preset.fileName());
  } else {
    // Where the last survey was opened; else the user's documents (never the folder the
    // program happens to run in).
    QString start;
    const auto folder = settings_ ? settings_->value(kLastInputFolderKey) : std::nullopt;
    if (folder && QFileInfo(to_qstring(*folder)).isDir()) start = to_qstring(*folder);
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
  if (settings_ != nullptr && !choice.save) {
    settings_->set_value(
        kLastInputFolderKey,
        to_utf8(QDir::toNativeSeparators(QFileInfo(chosen.first()).absolutePath())));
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

QString japanese_ui_face(const QString& family) {
  if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) return {};
  // The faces of Japanese desktops' dialogs and menus, newest first, then the free Gothic faces.
  // A Japanese system lists some faces under their Japanese names (IPA Pゴシック for IPAPGothic).
  static const char* const kUiFaces[] = {
      "Yu Gothic UI",     "Meiryo UI",  "MS UI Gothic",  "ＭＳ Ｐゴシック", "Noto Sans JP",
      "Noto Sans CJK JP", "IPAPGothic", "IPA Pゴシック", "IPAGothic",       "IPAゴシック"};
  const QStringList installed = QFontDatabase::families(QFontDatabase::Japanese);
  for (const char* face : kUiFaces) {
    const QString name = QString::fromUtf8(face);
    if (installed.contains(name)) return name;
  }
  return installed.isEmpty() ? QString() : installed.first();
}

void install_font_substitutions() {
  for (const FaceStandIns& row : face_stand_ins()) {
    QStringList stand_ins;
    for (const char* name : row.stand_ins) stand_ins << QString::fromUtf8(name);
    QFont::insertSubstitutions(QString::fromUtf8(row.face), stand_ins);
  }
  QFont font = QGuiApplication::font();
  if (const QString face = japanese_ui_face(QFontInfo(font).family()); !face.isEmpty()) {
    font.setFamilies({face});
    QGuiApplication::setFont(font);
  }
  // Menus, message boxes, tool tips, lists and buttons each take a face of their own from the
  // system, which the application's face does not change: where that face writes no Japanese
  // (Windows without its Japanese dialog face draws it in a serif stand-in), each keeps its size
  // and takes the Japanese face.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  static const char* const kWidgetClasses[] = {"QMenu",
                                               "QMenuBar",
                                               "QMenuItem",
                                               "QMessageBox",
                                               "QLabel",
                                               "QTipLabel",
                                               "QStatusBar",
                                               "QMdiSubWindowTitleBar",
                                               "QDockWidgetTitle",
                                               "QPushButton",
                                               "QCheckBox",
                                               "QRadioButton",
                                               "QToolButton",
                                               "QAbstractItemView",
                                               "QListView",
                                               "QHeaderView",
                                               "QComboMenuItem",
                                               "QComboLineEdit",
                                               "QSmallFont",
                                               "QMiniFont"};
  for (const char* name : kWidgetClasses) {
    QFont own = QApplication::font(name);
    const QString face = japanese_ui_face(QFontInfo(own).family());
    if (face.isEmpty()) continue;
    own.setFamilies({face});
    QApplication::setFont(own, name);
  }
}

}  // namespace kelvara
