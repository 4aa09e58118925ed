#pragma once
// The remembered settings in the user's configuration (QSettings: on Linux
// ~/.config/Kelvara/kelvara.conf).
#include <memory>

#include "platform/settings.h"

class QSettings;

namespace kelvara {

class QtSettings : public SettingsStore {
 public:
  QtSettings();
  ~QtSettings() override;
  QtSettings(const QtSettings&) = delete;
  QtSettings& operator=(const QtSettings&) = delete;

  std::optional<std::string> value(const std::string& key) const override;
  void set_value(const std::string& key, const std::string& value) override;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace kelvara
