// The staging folder's rules, the same on every system; the system calls under them are in
// staging_folder_posix.cpp and staging_folder_windows.cpp (staging_folder_system.h).
#include "platform/staging_folder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"
#include "platform/staging_folder_system.h"
#include "platform/text_file.h"

namespace kelvara {

namespace sys = staging_system;

namespace {

constexpr const char* kForeignFiles = "フォルダーに書き出し以外のファイルがあります";
constexpr const char* kFileOfThatName = "同じ名前のファイルがあります";
constexpr const char* kReadOnlyFolder = "読み取り専用のフォルダーです";

// A staging folder is named by this prefix and six letters or digits, and one moved aside during
// a swap gets "-old" after that.
constexpr std::string_view kStagingPrefix = ".kelvara-";
constexpr std::string_view kAsideSuffix = "-old";
// A staging folder lives for the seconds its files take to write; one this old was left by an
// export that was killed outright (a signal or console event that can be caught removes it).
constexpr auto kStaleAfter = std::chrono::hours(1);

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder + sys::kSeparator + name;
}

bool is_separator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// "shapes/" and "shapes//" name the folder "shapes"; a root ("/", "C:\") stays as it is.
std::string without_trailing_separators(std::string path) {
  while (path.size() > 1 && is_separator(path.back())) {
#ifdef _WIN32
    if (path.size() == 3 && path[1] == ':') break;
#endif
    path.pop_back();
  }
  return path;
}

bool is_staging_name(std::string_view name) {
  if (!name.starts_with(kStagingPrefix)) return false;
  name.remove_prefix(kStagingPrefix.size());
  if (name.ends_with(kAsideSuffix)) name.remove_suffix(kAsideSuffix.size());
  return name.size() == 6 && std::all_of(name.begin(), name.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

// Removes the staging folders of earlier exports into parent that were killed before they
// could clean up: folders of ours by name, owned by this user, untouched for long, holding
// nothing but files of the export's names. Anything else is left as it is.
void remove_stale_staging(const std::string& parent, const std::vector<std::string>& ours) {
  sys::Error error;
  const auto names = sys::names_in(parent, error);
  if (!names) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  for (const std::string& name : *names) {
    if (!is_staging_name(name)) continue;
    const std::string folder = joined(parent, name);
    const auto st = sys::status(folder, false, error);
    if (!st || st->kind != sys::Kind::kFolder || !sys::owned_by_me(folder)) continue;
    if (now - std::chrono::nanoseconds(st->modified) < kStaleAfter) continue;
    const auto inside = sys::names_in(folder, error);
    if (!inside || !std::all_of(inside->begin(), inside->end(),
                                [&](const std::string& n) { return listed(ours, n); }))
      continue;
    for (const std::string& n : *inside) sys::remove_file(joined(folder, n));
    sys::remove_empty_folder(folder);
  }
}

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
    : shown_(folder ? without_trailing_separators(target) : target),
      target_(shown_),
      folder_(folder),
      replaceable_(std::move(replaceable)) {
  if (!folder_) {
    file_ = std::make_unique<file_io::OutputFile>();
    if (const auto refused = file_->open(target_, file_io::Existing::kReplace)) {
      error_ = file_io::write_failure(target_, *refused);
    }
    return;
  }
  sys::Error error;
  if (const auto link = sys::status(target_, false, error);
      link && link->kind == sys::Kind::kLink) {
    // Written through, as a link to a file is: the folder it leads to is the one replaced.
    auto resolved = sys::resolve_link(target_);
    if (const auto* failed = std::get_if<sys::Error>(&resolved)) {
      error_ = file_io::write_failure(shown_, *failed);
      return;
    }
    target_ = std::get<std::string>(std::move(resolved));
  }
  error_ = check_target(&seen_);
  if (error_) return;
  remove_stale_staging(folder_of(target_), replaceable_);
  auto made = sys::make_folder(folder_of(target_), kStagingPrefix);
  if (const auto* failed = std::get_if<sys::Error>(&made)) {
    error_ = file_io::write_failure(shown_, *failed);
    return;
  }
  staging_ = std::get<std::string>(std::move(made));
  signal_slot_ = file_io::remember_staging_folder(staging_, replaceable_);
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : shown_(std::move(other.shown_)),
      target_(std::move(other.target_)),
      folder_(other.folder_),
      replaceable_(std::move(other.replaceable_)),
      staging_(std::exchange(other.staging_, {})),
      signal_slot_(std::exchange(other.signal_slot_, -1)),
      seen_(std::move(other.seen_)),
      error_(std::move(other.error_)),
      notice_(std::move(other.notice_)),
      file_(std::move(other.file_)),
      file_name_(std::move(other.file_name_)) {}

StagingFolder::~StagingFolder() {
  if (!staging_.empty()) sys::remove_tree(staging_);
  file_io::forget_staging_folder(signal_slot_);
}

std::string StagingFolder::path(const std::string& name) const {
  return name.empty() ? staging_ : joined(staging_, name);
}

std::optional<std::string> StagingFolder::check_target(std::vector<Seen>* seen) const {
  sys::Error error;
  const auto folder = sys::status(target_, true, error);
  if (!folder) {
    if (error.fault == file_io::Fault::kNotFound) return std::nullopt;  // a new folder
    return file_io::write_failure(shown_, error);
  }
  if (folder->kind != sys::Kind::kFolder) return write_failure_message(shown_, kFileOfThatName);
  // The rules of a file, for the folder and for each file in it that the export replaces.
  if (folder->read_only) return write_failure_message(shown_, kReadOnlyFolder);
  if (const auto refused = sys::may_replace_folder(target_)) {
    return file_io::write_failure(shown_, *refused);
  }
  const auto names = sys::names_in(target_, error);
  if (!names) return file_io::write_failure(shown_, error);
  for (const std::string& name : *names) {
    if (!listed(replaceable_, name)) return write_failure_message(shown_, kForeignFiles);
  }
  for (const std::string& name : *names) {
    const std::string shown = joined(shown_, name);
    const auto f = sys::status(joined(target_, name), false, error);
    if (!f) return file_io::write_failure(shown, error);
    using file_io::Fault;
    std::optional<Fault> fault;
    const std::optional<int> input = file_io::protected_input(f->id);
    if (f->kind != sys::Kind::kFile) {
      fault = Fault::kNotRegular;
    } else if (input) {
      fault = Fault::kSameAsInput;
    } else if (f->read_only) {
      fault = Fault::kReadOnlyFile;
    } else if (f->links > 1) {
      fault = Fault::kHardLinked;
    }
    if (fault) return file_io::write_failure(shown, file_io::Error{*fault, input.value_or(0)});
    if (seen != nullptr) seen->push_back(Seen{name, f->id, f->size, f->modified, f->changed});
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
  if (const auto failed = sys::write_new_file(path(name), bytes)) {
    return file_io::write_failure(shown_, *failed);
  }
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
  sys::Error error;
  const bool exists = sys::status(target_, true, error).has_value();
  if (const auto failed = sys::ready_for_target(staging_, target_, exists)) {
    return file_io::write_failure(shown_, *failed);
  }
  if (!exists) {
    if (const auto failed = sys::move_to_free_name(staging_, target_)) {
      return file_io::write_failure(shown_, *failed);
    }
    staging_.clear();
    file_io::forget_staging_folder(signal_slot_);
    return std::nullopt;
  }
  auto replaced = sys::swap_folders(staging_, target_);
  if (const auto* failed = std::get_if<sys::Error>(&replaced)) {
    return file_io::write_failure(shown_, *failed);
  }
  staging_.clear();
  file_io::forget_staging_folder(signal_slot_);
  settle_old_folder(std::get<std::string>(replaced));
  return std::nullopt;
}

// The old folder held only our files when the target was checked. What is in it now as it was
// then goes; a file saved into it since (under another name, or over one of ours) is kept: one
// of another name joins the new folder, the rest stay in the old folder, which is then put
// beside the target under a visible name. The notice says which.
void StagingFolder::settle_old_folder(const std::string& old) {
  std::vector<std::string> moved;
  std::vector<std::string> kept;
  sys::Error error;
  for (const std::string& name : sys::names_in(old, error).value_or(std::vector<std::string>{})) {
    const std::string path = joined(old, name);
    const auto f = sys::status(path, false, error);
    if (!f) continue;
    const Seen now{name, f->id, f->size, f->modified, f->changed};
    if (f->kind == sys::Kind::kFile && std::find(seen_.begin(), seen_.end(), now) != seen_.end() &&
        sys::remove_file(path)) {
      continue;
    }
    if (!listed(replaceable_, name) && sys::place_without_replacing(path, joined(target_, name))) {
      moved.push_back(name);
    } else {
      kept.push_back(name);
    }
  }
  std::string where;
  if (!sys::remove_empty_folder(old)) {
    where = old;
    for (int n = 1; n <= 100; ++n) {
      std::string visible = target_ + ".previous";
      if (n > 1) visible.append("-").append(std::to_string(n));
      if (sys::place_without_replacing(old, visible)) {
        where = visible;
        break;
      }
    }
  }
  if (moved.empty() && kept.empty()) return;
  const auto quoted = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += "「" + n + "」";
    return text;
  };
  std::string text = "書き出しの間にフォルダー「" + shown_ + "」へ保存されたファイルがありました。";
  if (!moved.empty()) text += quoted(moved) + "は書き出したフォルダーに残しています。";
  if (!kept.empty()) {
    text += quoted(kept) + "は書き出したファイルと名前が重なるため、フォルダー「" + where +
            "」に残しました。";
  }
  notice_ = std::move(text);
}

}  // namespace kelvara
