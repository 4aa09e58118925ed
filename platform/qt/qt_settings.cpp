#include "platform/qt/qt_settings.h"

#include <QSettings>

#include "platform/qt/qt_text.h"

namespace kelvara {

QtSettings::QtSettings()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Kelvara"), QStringLiteral("kelvara"))) {
}

QtSettings::~QtSettings() = default;

std::optional<std::string> QtSettings::value(const std::string& key) const {
  const QString name = to_qstring(key);
  if (!settings_->contains(name)) return std::nullopt;
  return to_utf8(settings_->value(name).toString());
}

void QtSettings::set_value(const std::string& key, const std::string& value) {
  settings_->setValue(to_qstring(key), to_qstring(value));
}

}  // namespace kelvara
