#include "platform/qt/qt_services.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <cstdlib>

namespace kelvara {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

constexpr int kTwipsPerPixel = 15;

constexpr const char* kLastFolderKey = "files/last_folder";

}  // namespace

void QtMessageBox::show(const std::string& text) {
  const NormalPointer pointer;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("注意 - Kelvara"), q(text), QMessageBox::Ok,
                  parent_);
  box.exec();
}

void QtMessageBox::inform(const std::string& text) {
  const NormalPointer pointer;
  QMessageBox box(QMessageBox::Information, QStringLiteral("お知らせ - Kelvara"), q(text),
                  QMessageBox::Ok, parent_);
  box.exec();
}

bool QtMessageBox::ask_ok_cancel(const std::string& text) {
  const NormalPointer pointer;
  QMessageBox box(QMessageBox::Question, QStringLiteral("確認 - Kelvara"), q(text),
                  QMessageBox::Ok | QMessageBox::Cancel, parent_);
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok;
}

std::string QtInputBox::ask(const std::string& prompt, const std::string& title,
                            const std::string& default_text, int x_twips, int y_twips) {
  const NormalPointer pointer;
  QInputDialog dialog(parent_);
  dialog.setWindowTitle(q(title));
  dialog.setLabelText(q(prompt));
  dialog.setTextValue(q(default_text));
  QPoint origin;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    origin = screen->geometry().topLeft();
  dialog.move(origin + QPoint(x_twips / kTwipsPerPixel, y_twips / kTwipsPerPixel));
  if (dialog.exec() != QDialog::Accepted) return {};
  return s(dialog.textValue());
}

std::string QtFileChooser::qt_filter(const std::string& filter) {
  const QStringList parts = q(filter).split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    entries << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return s(entries.join(QStringLiteral(";;")));
}

std::optional<std::string> QtFileChooser::choose(const FileChoice& choice) {
  const NormalPointer pointer;
  QFileDialog dialog(parent_);
  if (!choice.title.empty()) dialog.setWindowTitle(q(choice.title));
  if (choice.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(q(choice.default_suffix));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !choice.ask_overwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (!choice.filter.empty()) dialog.setNameFilter(q(qt_filter(choice.filter)));
  const QFileInfo preset(q(choice.preset_name));
  if (!choice.preset_name.empty() && preset.dir().exists()) {
    dialog.setDirectory(preset.absolutePath());
    dialog.selectFile(preset.fileName());
  } else if (const auto folder = settings_ ? settings_->value(kLastFolderKey) : std::nullopt;
             folder && QFileInfo(q(*folder)).isDir()) {
    dialog.setDirectory(q(*folder));
    if (!choice.preset_name.empty()) dialog.selectFile(preset.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  if (settings_ != nullptr) settings_->set_value(kLastFolderKey, s(QFileInfo(chosen.first()).absolutePath()));
  return s(chosen.first());
}

void QtClipboard::clear() { QGuiApplication::clipboard()->clear(); }

void QtClipboard::set_text(const std::string& text) {
  QGuiApplication::clipboard()->setText(q(text));
}

std::string QtClipboard::text() const { return s(QGuiApplication::clipboard()->text()); }

std::string QtLauncher::program_folder() const { return s(QCoreApplication::applicationDirPath()); }

// A viewer is a program file: a folder of the same name does not count.
bool QtLauncher::exists(const std::string& path) const { return QFileInfo(q(path)).isFile(); }

bool QtLauncher::start(const std::string& path) {
  return QProcess::startDetached(q(path), QStringList{});
}

Date SystemClock::today() const {
  const QDate date = QDate::currentDate();
  return Date{date.year(), date.month(), date.day()};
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
  QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                             {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")});
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("IPAPゴシック")});
  QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"),
                             {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝")});
}

}  // namespace kelvara
