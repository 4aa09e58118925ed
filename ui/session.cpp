#include "ui/session.h"

#include <QByteArray>
#include <QWidget>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace kelvara {
namespace {

constexpr const char* kRenumberKey = "export/renumber";
constexpr const char* kPointStartKey = "export/point_start";
constexpr const char* kParcelStartKey = "export/parcel_start";
constexpr const char* kWindowKey = "window/geometry";

// A whole number in [low, high], or nothing.
std::optional<std::int32_t> stored_number(const SettingsStore& settings, const char* key,
                                          std::int32_t low, std::int32_t high) {
  const std::optional<std::string> text = settings.value(key);
  if (!text) return std::nullopt;
  std::int32_t n = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (error != std::errc{} || end != text->data() + text->size() || n < low || n > high)
    return std::nullopt;
  return n;
}

}  // namespace

void restore_export_options(SurveyStore& store, const SettingsStore& settings) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  if (const auto renumber = stored_number(settings, kRenumberKey, 0, 1))
    store.sima_compress = static_cast<std::int16_t>(*renumber);
  // The start numbers are the next free ones, as the export left them; the options dialog
  // checks their range when it is used, as it does within a session.
  if (const auto start = stored_number(settings, kPointStartKey, 1, kMax))
    store.sima_pt_start = *start;
  if (const auto start = stored_number(settings, kParcelStartKey, 1, kMax))
    store.sima_parcel_start = *start;
}

void save_export_options(const SurveyStore& store, SettingsStore& settings) {
  settings.set_value(kRenumberKey, std::to_string(store.sima_compress));
  // An option never used is 0: nothing is remembered for it.
  if (store.sima_pt_start > 0) settings.set_value(kPointStartKey, std::to_string(store.sima_pt_start));
  if (store.sima_parcel_start > 0)
    settings.set_value(kParcelStartKey, std::to_string(store.sima_parcel_start));
}

void restore_window_place(QWidget& window, const SettingsStore& settings) {
  if (const auto stored = settings.value(kWindowKey))
    window.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*stored)));
}

void save_window_place(const QWidget& window, SettingsStore& settings) {
  settings.set_value(kWindowKey, window.saveGeometry().toBase64().toStdString());
}

}  // namespace kelvara
