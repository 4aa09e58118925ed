// The staging folder's rules that do not depend on the system: a target that is one file goes
// through the file layer; a folder of files is staged beside the target (staging_folder_posix.cpp,
// staging_folder_windows.cpp make, fill and move it).
#include "platform/staging_folder.h"

#include <algorithm>
#include <utility>

#include "platform/file_io.h"
#include "platform/text_file.h"

namespace kelvara {

StagingFolder StagingFolder::for_file(const std::string& target) {
  return StagingFolder(target, false, {});
}

StagingFolder StagingFolder::for_folder(const std::string& target,
                                        std::vector<std::string> replaceable) {
  return StagingFolder(target, true, std::move(replaceable));
}

StagingFolder::StagingFolder(std::string target, bool folder, std::vector<std::string> replaceable)
    : target_(std::move(target)), folder_(folder), replaceable_(std::move(replaceable)) {
  if (!folder_) {
    file_ = std::make_unique<file_io::OutputFile>();
    if (const auto refused = file_->open(target_, file_io::Existing::kReplace)) {
      error_ = file_io::write_failure(target_, *refused);
    }
    return;
  }
  error_ = check_target();
  if (!error_) make_staging();
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(other.folder_),
      replaceable_(std::move(other.replaceable_)),
      staging_(std::exchange(other.staging_, {})),
      error_(std::move(other.error_)),
      file_(std::move(other.file_)),
      file_name_(std::move(other.file_name_)) {}

std::optional<std::string> StagingFolder::file_in_the_way() const {
  return write_failure_message(target_, "同じ名前のファイルがあります");
}

std::optional<std::string> StagingFolder::refuse_unless_ours(
    const std::vector<std::string>& names) const {
  for (const std::string& name : names) {
    if (std::find(replaceable_.begin(), replaceable_.end(), name) == replaceable_.end()) {
      return write_failure_message(target_, "フォルダーに書き出し以外のファイルがあります");
    }
  }
  return std::nullopt;
}

std::optional<std::string> StagingFolder::write(const std::string& name, std::string_view bytes) {
  if (error_) return error_;
  if (folder_) return write_staged(name, bytes);
  if (!file_name_.empty()) return std::nullopt;  // a companion file the target does not take
  file_name_ = name;
  if (!file_->write(bytes)) {
    error_ = file_io::write_failure(target_, file_->commit().value_or(file_io::Error{}));
  }
  return error_;
}

std::optional<std::string> StagingFolder::commit(const std::string& name) {
  if (error_) return error_;
  if (!folder_) {
    if (name != file_name_) return write_failure_message(target_, "書き出したファイルがありません");
    if (const auto failed = file_->commit()) error_ = file_io::write_failure(target_, *failed);
    return error_;
  }
  if (const auto refused = check_target()) return refused;
  return commit_folder();
}

}  // namespace kelvara
