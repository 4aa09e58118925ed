#include "platform/text_file_dialog.h"

namespace kelvara {

std::optional<std::string> TextFileDialog::choose(FileChooser& files) {
  std::optional<std::string> path = files.choose(FileChoice{.title = "テキスト登録",
                                                            .filter = "*.txt|*.txt",
                                                            .preset_name = last_chosen_,
                                                            .save = true,
                                                            .default_suffix = "txt",
                                                            .ask_overwrite = true});
  if (path) last_chosen_ = *path;
  return path;
}

}  // namespace kelvara
