// The staging folder on Windows: paths are UTF-8 turned into wide characters at every system
// call, so folder names in Japanese work. Windows cannot swap two folders in one step: an
// existing target folder is moved aside, the new one takes its name, and the old one is moved
// back when that fails. A replaced folder keeps no permissions of its own to carry over: the new
// one inherits those of the folder around it, as the old one did. The POSIX implementation's
// further care (links to folders written through, files saved into the old folder meanwhile,
// staging folders of killed exports) is not made here.
#include <algorithm>
#include <atomic>
#include <cwchar>
#include <filesystem>
#include <utility>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"
#include "platform/staging_folder.h"
#include "platform/text_file.h"
#include "platform/windows_api.h"

namespace kelvara {

namespace {

constexpr const char* kForeignFiles = "フォルダーに書き出し以外のファイルがあります";
constexpr const char* kFileOfThatName = "同じ名前のファイルがあります";
constexpr const char* kBadName = "パスに使えない文字があります";

std::string failure(const std::string& target, const file_io::Error& error) {
  return file_io::write_failure(target, error);
}

// The names in a folder, without "." and "..". Nothing when it cannot be read.
std::optional<std::vector<std::string>> names_in(const std::wstring& folder) {
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::string> names;
  do {
    const std::string name = file_io::narrow(entry.cFileName, -1);
    const std::string trimmed = name.substr(0, name.find('\0'));
    if (trimmed != "." && trimmed != "..") names.push_back(trimmed);
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return names;
}

std::wstring wide_or_empty(const std::string& path) { return file_io::wide(path).value_or(L""); }

}  // namespace

StagingFolder StagingFolder::for_file(const std::string& target) {
  return StagingFolder(target, false, {});
}

StagingFolder StagingFolder::for_folder(const std::string& target,
                                        std::vector<std::string> replaceable) {
  return StagingFolder(target, true, std::move(replaceable));
}

StagingFolder::StagingFolder(const std::string& target, bool folder,
                             std::vector<std::string> replaceable)
    : shown_(target), target_(shown_), folder_(folder), replaceable_(std::move(replaceable)) {
  if (!folder_) {
    file_ = std::make_unique<file_io::OutputFile>();
    if (const auto refused = file_->open(target_, file_io::Existing::kReplace)) {
      error_ = file_io::write_failure(target_, *refused);
    }
    return;
  }
  if (!file_io::wide(target_)) {
    error_ = write_failure_message(target_, kBadName);
    return;
  }
  error_ = check_target(nullptr);
  if (error_) return;
  static std::atomic<unsigned> counter{0};
  const std::string base = folder_of(target_) + "\\.kelvara-";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = base + std::to_string(::GetCurrentProcessId()) + "-" +
                                  std::to_string(counter.fetch_add(1)) + "-" +
                                  std::to_string(::GetTickCount64());
    if (::CreateDirectoryW(wide_or_empty(candidate).c_str(), nullptr)) {
      staging_ = candidate;
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error_ = failure(target_, file_io::last_error());
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : shown_(std::move(other.shown_)),
      target_(std::move(other.target_)),
      folder_(other.folder_),
      replaceable_(std::move(other.replaceable_)),
      staging_(std::exchange(other.staging_, {})),
      signal_slot_(other.signal_slot_),
      seen_(std::move(other.seen_)),
      error_(std::move(other.error_)),
      notice_(std::move(other.notice_)),
      file_(std::move(other.file_)),
      file_name_(std::move(other.file_name_)) {}

StagingFolder::~StagingFolder() {
  if (staging_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(wide_or_empty(staging_)), ignored);
}

std::string StagingFolder::path(const std::string& name) const {
  return name.empty() ? staging_ : staging_ + "\\" + name;
}

std::optional<std::string> StagingFolder::check_target(std::vector<Seen>* /*seen*/) const {
  const std::wstring target = wide_or_empty(target_);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    return failure(target_, file_io::last_error());
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return write_failure_message(target_, kFileOfThatName);
  }
  const auto names = names_in(target);
  if (!names) return failure(target_, file_io::last_error());
  for (const std::string& name : *names) {
    if (std::find(replaceable_.begin(), replaceable_.end(), name) == replaceable_.end()) {
      return write_failure_message(target_, kForeignFiles);
    }
  }
  return std::nullopt;
}

std::optional<std::string> StagingFolder::write(const std::string& name, std::string_view bytes) {
  if (error_) return error_;
  if (!folder_) {
    if (!file_name_.empty()) return std::nullopt;  // a companion file the target does not take
    file_name_ = name;
    if (!file_->write(bytes)) {
      error_ = file_io::write_failure(target_, file_->commit().value_or(file_io::Error{}));
    }
    return error_;
  }
  const auto file_path = file_io::wide(path(name));
  if (!file_path) return write_failure_message(target_, kBadName);
  const HANDLE file = ::CreateFileW(file_path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(target_, file_io::last_error());
  std::optional<file_io::Error> error = file_io::write_all(file, bytes);
  if (!error && !::FlushFileBuffers(file)) error = file_io::last_error();
  if (!::CloseHandle(file) && !error) error = file_io::last_error();
  if (error) return failure(target_, *error);
  return std::nullopt;
}

std::optional<std::string> StagingFolder::commit(const std::string& name) {
  if (error_) return error_;
  if (!folder_) {
    if (name != file_name_) return write_failure_message(target_, "書き出したファイルがありません");
    if (const auto failed = file_->commit()) error_ = file_io::write_failure(target_, *failed);
    return error_;
  }
  if (const auto refused = check_target(nullptr)) return refused;
  return commit_folder();
}

std::optional<std::string> StagingFolder::commit_folder() {
  const std::wstring target = wide_or_empty(target_);
  const std::wstring staging = wide_or_empty(staging_);
  const bool exists = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    if (!::MoveFileExW(staging.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return failure(target_, file_io::last_error());
    }
    staging_.clear();
    return std::nullopt;
  }
  const std::wstring aside = staging + L"-old";
  if (!::MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return failure(target_, file_io::last_error());
  }
  if (!::MoveFileExW(staging.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const file_io::Error error = file_io::last_error();
    ::MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    return failure(target_, error);
  }
  staging_.clear();
  // The old folder held only our files (checked above); anything that appeared in it since
  // keeps it from being removed.
  for (const std::string& name : replaceable_) {
    if (const auto file = file_io::wide(name)) ::DeleteFileW((aside + L"\\" + *file).c_str());
  }
  ::RemoveDirectoryW(aside.c_str());
  return std::nullopt;
}

}  // namespace kelvara
