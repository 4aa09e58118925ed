#pragma once
// Opening a survey for the viewer: the plot text that the plot button puts on the clipboard,
// or a SIMA file. Both go through the program's one SIMA reader into a data set of their own,
// and the drawing model is built from that. Nothing here shows a dialog: what the reader says
// is collected and becomes the model's notes, and a text that cannot be shown at all gives a
// message for the window or the command line to show.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/survey_store.h"
#include "viewer/drawing_model.h"

namespace kelvara::viewer {

// The largest text the viewer reads. A SIMA file at every table limit is well below it; a
// larger text on the clipboard is something else (a document, a log) and is refused at once.
inline constexpr std::size_t kMaxInputBytes = 64u * 1024u * 1024u;

struct Document {
  std::unique_ptr<SurveyStore> store;  // the loaded data set; empty when nothing loaded
  DrawingModel model;
  std::string source;  // the file's path, or empty for the clipboard
  // For a plot text (the main window's plot), the survey file it was made from, as its head
  // record names it; the model's title is then that file's work title.
  std::string plotted_from;
  std::string error;  // why nothing can be shown; empty when loaded

  bool loaded() const { return store != nullptr && error.empty(); }
};

// The clipboard's text (UTF-8), as the plot button leaves it. A plot text and a SIMA file's
// text read alike.
Document open_text(std::string utf8_text);

// A file: a SIMA file in Shift_JIS, or a plot text saved from the clipboard. A file that is
// valid UTF-8 with characters beyond ASCII is read as UTF-8 (a Shift_JIS text with Japanese
// in it practically never is); anything else as Shift_JIS.
Document open_file(const std::string& path);

// The survey file the document shows: the opened file, or for a plot text the survey file it
// was made from, whose path the plot button writes into its head record. Empty for neither (a
// clipboard text without a path).
std::string survey_file(const Document& doc);

// The file that no output of the viewer may replace (file_io::protect_input): survey_file()
// when it exists. Empty when there is none.
std::string protected_source(const Document& doc);

// The window's caption for what it shows: the survey file's name with the name of its folder,
// and the work's title when the file has one of its own: "東町 — 東町.SIM（survey）". The whole
// path is in the information panel.
std::string document_caption(const Document& doc);

// A path's last component and the folder before it, for either separator: "C:\a\b.SIM" and
// "/a/b.SIM" give {"C:\a", "b.SIM"} and {"/a", "b.SIM"}; a bare name has no folder.
struct PathParts {
  std::string folder;
  std::string name;
};
PathParts split_path(std::string_view path);

// Whether bytes are valid UTF-8 holding at least one character beyond ASCII.
bool is_utf8_beyond_ascii(std::string_view bytes);

// The text of the head record G00 ("G00,01,TEXT,"): the path of the surveyed file in a plot
// text, the work's title in a SIMA file. Empty when the text has none near its start.
std::string head_title(std::string_view utf8_text);

// The message for a text too large to read.
std::string too_large_message(std::size_t bytes, const std::string& what);

}  // namespace kelvara::viewer
