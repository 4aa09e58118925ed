#pragma once
// The remembered settings in the user's configuration (QSettings: on Linux
// ~/.config/Kelvara/kelvara.conf). A settings file that is not an ordinary file of a sensible
// size (a named pipe, a device, a huge file) is not read: the program starts without it.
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
