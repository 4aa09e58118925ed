#pragma once
// The file dialog for text files (テキスト登録, *.txt). The main window has one, which the area
// list file and the precision management text share, so each offers the file name chosen last
// by either.
#include <optional>
#include <string>

#include "platform/services.h"

namespace kelvara {

class TextFileDialog {
 public:
  // Shows the dialog with the name chosen last preset; a chosen path becomes the new preset.
  // Nothing when the user cancels (the preset stays).
  std::optional<std::string> choose(FileChooser& files);

  const std::string& last_chosen() const { return last_chosen_; }

 private:
  std::string last_chosen_;
};

}  // namespace kelvara
