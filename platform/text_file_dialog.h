#pragma once
// The file dialog for text files (テキスト登録, *.txt). The main window has one, which the area
// list file and the precision management text share, so each offers the file name chosen last
// by either while the same survey is loaded; a newly loaded survey's first text file is offered
// beside it under its own name.
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace kelvara {

class TextFileDialog {
 public:
  // Shows the dialog for the output named output (面積一覧) of the survey at survey_path: with
  // the name chosen last for that survey preset, else the output's name beside the survey. A
  // chosen path becomes the new preset. Nothing when the user cancels (the preset stays).
  std::optional<std::string> choose(FileChooser& files, const std::string& survey_path,
                                    std::string_view output);

  const std::string& last_chosen() const { return last_chosen_; }

 private:
  std::string last_chosen_;
  std::string chosen_for_;  // the survey last_chosen_ was chosen for
};

}  // namespace kelvara
