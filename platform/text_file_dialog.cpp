/*
 * Shows the save dialog for text files and keeps each chosen path together with the survey it was
 * chosen for, so that later calls can preset it.
 */
#include "platform/text_file_dialog.h"

#include "platform/text_file.h"

namespace kelvara {

std::optional<std::string> TextFileDialog::choose(FileChooser& files,
                                                  const std::string& survey_path,
                                                  std::string_view output) {
  // The last path is reused only for the survey it was chosen for.
  const bool same_survey = !last_chosen_.empty() && chosen_for_ == survey_path;
  std::optional<std::string> path = files.choose(FileChoice{
      .title = "テキスト登録",
      .filter = "*.txt|*.txt",
      .preset_name = same_survey ? last_chosen_ : output_file_preset(survey_path, output, "txt"),
      .save = true,
      .default_suffix = "txt",
      .ask_overwrite = true});
  if (path) {
    last_chosen_ = *path;
    chosen_for_ = survey_path;
  }
  return path;
}

}  // namespace kelvara
