#include "platform/qt/qt_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/qt/qt_text.h"

namespace kelvara {
namespace {

// The settings file holds a few short texts; anything larger is not ours.
constexpr qint64 kMaxSettingsBytes = 1024 * 1024;

// The settings are read once, as the program starts: only from an ordinary file of at most
// kMaxSettingsBytes. A named pipe in its place would keep the program waiting for a writer
// before any window opens, and a device or a huge file would fill memory; such a file is left
// alone, and the program starts with no remembered settings and remembers none.
std::unique_ptr<QSettings> open_settings() {
#ifdef Q_OS_WIN
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("Kelvara"), QStringLiteral("kelvara"));
#else
  // Where QSettings keeps the user's settings of this organisation and program on POSIX systems.
  const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       QStringLiteral("/Kelvara/kelvara.conf");
  const QFileInfo file(path);  // a link is followed to what it leads to
  if (file.exists() && (!file.isFile() || file.size() > kMaxSettingsBytes)) return nullptr;
  return std::make_unique<QSettings>(path, QSettings::IniFormat);
#endif
}

}  // namespace

QtSettings::QtSettings() : settings_(open_settings()) {}

QtSettings::~QtSettings() = default;

std::optional<std::string> QtSettings::value(const std::string& key) const {
  if (!settings_) return std::nullopt;
  const QString name = to_qstring(key);
  if (!settings_->contains(name)) return std::nullopt;
  return to_utf8(settings_->value(name).toString());
}

void QtSettings::set_value(const std::string& key, const std::string& value) {
  if (settings_) settings_->setValue(to_qstring(key), to_qstring(value));
}

}  // namespace kelvara
