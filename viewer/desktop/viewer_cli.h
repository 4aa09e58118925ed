#pragma once
// The command line of tolvexmini. Without arguments it shows the clipboard's text (what the
// plot button leaves there); with a file it shows that file; with --render it draws without a
// window into a PNG image or a PDF sheet and exits.
#include <QSize>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/services.h"
#include "viewer/qt/print_sheet.h"

namespace kelvara::viewer {

struct ViewerArgs {
  enum class Mode { kWindow, kRender, kHelp, kUsageError };
  enum class Drawing { kPng, kPdf };  // what --render makes, named by its file's suffix
  Mode mode = Mode::kWindow;
  std::string file;    // empty: the clipboard
  std::string output;  // --render's file, .png or .pdf
  Drawing drawing = Drawing::kPng;
  QSize size{1600, 1200};
  int scale = 0;  // for a PDF: the denominator, 0 to fit
  Paper paper = Paper::kA4;
  bool landscape = true;
  std::string title;  // for a PDF; empty: the survey's own
  std::string error;  // what was wrong with the arguments
};

ViewerArgs parse_viewer_args(const std::vector<std::string>& args);

std::string viewer_usage();

// The headless drawing: exit status 0 written, 1 nothing to draw or the input or output could
// not be read or written (the message goes to err and no file is left), 2 a usage error. The
// file is written as every output of the program is (platform/file_io.h): the input file
// itself, a read-only file, a special file, a hard link or a dangling link is refused.
int run_render(const ViewerArgs& args, const Clipboard& clipboard, const Clock& clock,
               std::ostream& err);

}  // namespace kelvara::viewer
