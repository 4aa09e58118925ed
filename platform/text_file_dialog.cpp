#include "platform/text_file_dialog.h"

namespace kelvara {

std::optional<std::string> TextFileDialog::choose(FileChooser& files) {
  std::optional<std::string> path =
      files.choose(FileChoice{"テキスト登録", "*.txt|*.txt", last_chosen_});
  if (path) last_chosen_ = *path;
  return path;
}

}  // namespace kelvara
