#include "ui/session.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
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
constexpr const char* kFrameKey = "window/frame";  // "x,y": the frame's top-left corner
constexpr const char* kDistrictSurveyKey = "report/district_survey";

// The remembered report settings: a text each, and the merge choices as 0 or 1.
struct RememberedText {
  const char* key;
  std::string PrecisionSettings::*field;
};
constexpr RememberedText kReportTexts[] = {
    {"report/city", &PrecisionSettings::city},
    {"report/district", &PrecisionSettings::district},
    {"report/writer", &PrecisionSettings::writer},
    {"report/checker", &PrecisionSettings::checker},
};
struct RememberedChoice {
  const char* key;
  bool PrecisionSettings::*field;
};
constexpr RememberedChoice kReportChoices[] = {
    {"report/merge_roads", &PrecisionSettings::merge_roads},
    {"report/merge_rivers", &PrecisionSettings::merge_rivers},
};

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

void restore_export_options(SimaExportOptions& options, const SettingsStore& settings) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  if (const auto renumber = stored_number(settings, kRenumberKey, 0, 1))
    options.renumber = *renumber == 1;
  // The start numbers are the next free ones, as the export left them; the options dialog
  // checks their range when it is used, as it does within a session.
  if (const auto start = stored_number(settings, kPointStartKey, 1, kMax))
    options.point_start = *start;
  if (const auto start = stored_number(settings, kParcelStartKey, 1, kMax))
    options.parcel_start = *start;
}

void save_export_options(const SimaExportOptions& options, SettingsStore& settings) {
  settings.set_value(kRenumberKey, options.renumber ? "1" : "0");
  // An option never used is 0: nothing is remembered for it.
  if (options.point_start > 0)
    settings.set_value(kPointStartKey, std::to_string(options.point_start));
  if (options.parcel_start > 0)
    settings.set_value(kParcelStartKey, std::to_string(options.parcel_start));
}

std::string recall_report_settings(PrecisionSettings& texts, const SettingsStore& settings) {
  for (const RememberedText& t : kReportTexts) {
    if (const auto value = settings.value(t.key)) texts.*t.field = *value;
  }
  for (const RememberedChoice& c : kReportChoices) {
    if (const auto value = stored_number(settings, c.key, 0, 1)) texts.*c.field = *value == 1;
  }
  return settings.value(kDistrictSurveyKey).value_or(std::string());
}

void remember_report_settings(const PrecisionSettings& texts, const std::string& district_survey,
                              SettingsStore& settings) {
  for (const RememberedText& t : kReportTexts) settings.set_value(t.key, texts.*t.field);
  for (const RememberedChoice& c : kReportChoices)
    settings.set_value(c.key, texts.*c.field ? "1" : "0");
  settings.set_value(kDistrictSurveyKey, district_survey);
}

void restore_window_place(QWidget& window, const SettingsStore& settings) {
  const auto stored = settings.value(kWindowKey);
  if (!stored) return;
  const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(*stored));
  // A stored place is as long as the one the window saves; a cut one (a damaged settings file)
  // would read as a window of a few pixels in the corner, so it is not used.
  if (bytes.size() < window.saveGeometry().size() || !window.restoreGeometry(bytes)) return;
  if (window.isMaximized() || window.isFullScreen()) return;
  // Kept on the screen it opens on: no larger than its free area, no smaller than the window's
  // layout needs, and wholly inside.
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  QSize size = window.size();
  if (window.minimumSizeHint().isValid()) size = size.expandedTo(window.minimumSizeHint());
  size = size.boundedTo(area.size());
  QRect place(window.pos(), size);
  place.moveLeft(std::clamp(place.left(), area.left(), area.right() - size.width() + 1));
  place.moveTop(std::clamp(place.top(), area.top(), area.bottom() - size.height() + 1));
  window.resize(size);
  window.move(place.topLeft());
}

void save_window_place(const QWidget& window, SettingsStore& settings) {
  settings.set_value(kWindowKey, window.saveGeometry().toBase64().toStdString());
  const QPoint frame = window.frameGeometry().topLeft();
  settings.set_value(kFrameKey, std::to_string(frame.x()) + "," + std::to_string(frame.y()));
}

void settle_window_place(QWidget& window, const SettingsStore& settings) {
  const auto stored = settings.value(kFrameKey);
  if (!stored || window.isMaximized() || window.isFullScreen()) return;
  int x = 0;
  int y = 0;
  const char* end = stored->data() + stored->size();
  const auto [comma, x_error] = std::from_chars(stored->data(), end, x);
  if (x_error != std::errc{} || comma == end || *comma != ',') return;
  const auto [last, y_error] = std::from_chars(comma + 1, end, y);
  if (y_error != std::errc{} || last != end) return;
  // The frame is known once it differs from the window's own area; a window system that draws
  // no frame never says so, and the place is set after a while all the same.
  constexpr int kTries = 20;
  constexpr int kTryMs = 50;
  auto* timer = new QTimer(&window);
  timer->setInterval(kTryMs);
  QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, x, y, tries = 0]() mutable {
    if (window.frameGeometry() == window.geometry() && ++tries < kTries) return;
    timer->deleteLater();
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size().boundedTo(area.size());
    window.move(std::clamp(x, area.left(), area.right() - frame.width() + 1),
                std::clamp(y, area.top(), area.bottom() - frame.height() + 1));
  });
  timer->start();
}

}  // namespace kelvara
