#include "platform/qt/qt_settings.h"

#include <QSettings>

namespace kelvara {

QtSettings::QtSettings()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Kelvara"), QStringLiteral("kelvara"))) {}

QtSettings::~QtSettings() = default;

std::optional<std::string> QtSettings::value(const std::string& key) const {
  const QString name = QString::fromStdString(key);
  if (!settings_->contains(name)) return std::nullopt;
  return settings_->value(name).toString().toStdString();
}

void QtSettings::set_value(const std::string& key, const std::string& value) {
  settings_->setValue(QString::fromStdString(key), QString::fromStdString(value));
}

}  // namespace kelvara
