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

#include "platform/printer_surface.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/twips.h"
namespace kelvara {
void QtMessageBox::show(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kelvara"), to_qstring(text), QMessageBox::Ok,
                  parent_);
  box.exec();
}

bool QtMessageBox::ask_ok_cancel(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kelvara"), to_qstring(text),
                  QMessageBox::Ok | QMessageBox::Cancel, parent_);
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok;
}

std::string QtInputBox::ask(const std::string& prompt, const std::string& title,
                            const std::string& default_text, int x_twips, int y_twips) {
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
  QFileDialog dialog(parent_);
  if (!choice.title.empty()) dialog.setWindowTitle(to_qstring(choice.title));
  dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // a file to be written need not exist yet
  if (choice.save) dialog.setDefaultSuffix(to_qstring(choice.default_suffix));
  if (!choice.filter.empty()) dialog.setNameFilter(to_qstring(qt_filter(choice.filter)));
  if (!choice.preset_name.empty()) {
    const QFileInfo preset(to_qstring(choice.preset_name));
    if (preset.dir().exists()) dialog.setDirectory(preset.absolutePath());
    dialog.selectFile(preset.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return to_utf8(chosen.first());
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
  QFont::insertSubstitutions(QString::fromUtf8(kReportFace),
                             {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝")});
}

}  // namespace kelvara
