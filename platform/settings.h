#pragma once
// What the desktop program remembers between sessions (last folder, export start numbers,
// report settings, window position), as text values under short keys. With nothing stored
// every reader gets nothing and the program starts as on its first run.
#include <map>
#include <optional>
#include <string>

namespace kelvara {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> value(const std::string& key) const = 0;
  virtual void set_value(const std::string& key, const std::string& value) = 0;
};

// Kept in memory only: tests, and a session that must not touch the user's settings.
class MemorySettings : public SettingsStore {
 public:
  std::map<std::string, std::string> values;

  std::optional<std::string> value(const std::string& key) const override {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void set_value(const std::string& key, const std::string& value) override { values[key] = value; }
};

}  // namespace kelvara
