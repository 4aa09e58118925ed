/*
 * Plays the scripted services' canned answers from queues, consuming each front first, and records
 * every request. An empty queue means OK, the default text or a cancelled choice.
 */
#include "platform/scripted.h"

#include <algorithm>

#include "platform/printer_surface.h"

namespace kelvara {

void ScriptedMessages::show(const std::string& text) {
  if (echo != nullptr) {
    *echo << text << '\n';
  } else {
    shown.push_back(text);
  }
}

void ScriptedMessages::inform(const std::string& text) {
  // Kept as information only while nothing is echoed; show then also records it in shown, or
  // writes it to echo.
  if (echo == nullptr) informed.push_back(text);
  show(text);
}

bool ScriptedMessages::ask_ok_cancel(const std::string& text) {
  show(text);
  // No answer left means OK.
  if (answers.empty()) return true;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

std::string ScriptedInput::ask(const std::string& prompt, const std::string& title,
                               const std::string& default_text, int x_twips, int y_twips) {
  requests.push_back(Request{prompt, title, default_text, x_twips, y_twips});
  if (answers.empty()) return default_text;
  auto answer = answers.front();
  answers.pop_front();
  // A nullopt answer accepts the default text.
  return answer.value_or(default_text);
}

std::optional<std::string> ScriptedFiles::choose(const FileChoice& choice) {
  requests.push_back(choice);
  if (answers.empty()) return std::nullopt;
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}

std::string page_description(const PageMetrics& metrics) {
  const char* orientation = metrics.landscape() ? "横" : "縦";
  // An empty paper name gives the orientation alone.
  return metrics.paper_name.empty() ? orientation : metrics.paper_name + " " + orientation;
}

void RecordingPrinter::select_printer(const std::string& name) {
  // A name not in printers leaves current unchanged.
  if (std::find(printers.begin(), printers.end(), name) != printers.end()) current = name;
}

}  // namespace kelvara
