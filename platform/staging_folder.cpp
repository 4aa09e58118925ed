#include "platform/staging_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"
#include "platform/text_file.h"

namespace kelvara {

namespace {

constexpr const char* kForeignFiles = "フォルダーに書き出し以外のファイルがあります";
constexpr const char* kFileOfThatName = "同じ名前のファイルがあります";
constexpr const char* kReadOnlyFolder = "読み取り専用のフォルダーです";

// A staging folder is named by mkdtemp after this prefix (six characters), and one moved aside
// during a swap gets "-old" after that.
constexpr std::string_view kStagingPrefix = ".kelvara-";
constexpr std::string_view kAsideSuffix = "-old";
// A staging folder lives for the seconds its files take to write; one this old was left by an
// export that was killed outright (a signal that can be caught removes it).
constexpr auto kStaleAfter = std::chrono::hours(1);

mode_t default_mode(mode_t bits) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(bits & ~mask);
}

// The names in a folder, without "." and "..". Nothing when it cannot be read.
std::optional<std::vector<std::string>> names_in(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "shapes/" and "shapes//" name the folder "shapes"; "/" stays.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool is_staging_name(std::string_view name) {
  if (!name.starts_with(kStagingPrefix)) return false;
  name.remove_prefix(kStagingPrefix.size());
  if (name.ends_with(kAsideSuffix)) name.remove_suffix(kAsideSuffix.size());
  return name.size() == 6 &&
         std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(c) != 0; });
}

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Removes the staging folders of earlier exports into parent that were killed before they
// could clean up: folders of ours by name, owned by this user, untouched for long, holding
// nothing but files of the export's names. Anything else is left as it is.
void remove_stale_staging(const std::string& parent, const std::vector<std::string>& ours) {
  const auto names = names_in(parent);
  if (!names) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  for (const std::string& name : *names) {
    if (!is_staging_name(name)) continue;
    const std::string folder = parent + "/" + name;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (now - std::chrono::nanoseconds(nanoseconds(st.st_mtim)) < kStaleAfter) continue;
    const auto inside = names_in(folder);
    if (!inside || !std::all_of(inside->begin(), inside->end(),
                                [&](const std::string& n) { return listed(ours, n); }))
      continue;
    for (const std::string& n : *inside) ::unlink((folder + "/" + n).c_str());
    ::rmdir(folder.c_str());
  }
}

// Moves the file from into the name to, only if that name is free.
bool place_without_replacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Puts the folder fresh in the place of the folder old; returns where the old one went. The two
// are swapped in one step where the system can; otherwise the old one is moved aside first, and
// back again when the new one cannot take its place.
std::optional<std::string> swap_folders(const std::string& fresh, const std::string& old) {
#ifdef RENAME_EXCHANGE
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, old.c_str(), RENAME_EXCHANGE) == 0) {
    return fresh;
  }
  if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
#endif
  const std::string aside = fresh + "-old";
  if (::rename(old.c_str(), aside.c_str()) != 0) return std::nullopt;
  if (::rename(fresh.c_str(), old.c_str()) != 0) {
    const int err = errno;
    ::rename(aside.c_str(), old.c_str());
    errno = err;
    return std::nullopt;
  }
  return aside;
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
    : shown_(folder ? without_trailing_slashes(target) : target),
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
  struct stat link {};
  if (::lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // Written through, as a link to a file is: the folder it leads to is the one replaced.
    char* resolved = ::realpath(target_.c_str(), nullptr);
    if (resolved == nullptr) {
      error_ = errno == ENOENT ? file_io::write_failure(
                                     shown_, file_io::Error{file_io::Fault::kDanglingLink, ENOENT})
                               : write_failure_message(shown_, errno);
      return;
    }
    target_ = resolved;
    std::free(resolved);
  }
  error_ = check_target(&seen_);
  if (error_) return;
  remove_stale_staging(folder_of(target_), replaceable_);
  std::string pattern = folder_of(target_) + "/" + std::string(kStagingPrefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = write_failure_message(shown_, errno);
    return;
  }
  staging_ = pattern;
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
  if (!staging_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(staging_, ignored);
  }
  file_io::forget_staging_folder(signal_slot_);
}

std::string StagingFolder::path(const std::string& name) const {
  return name.empty() ? staging_ : staging_ + "/" + name;
}

std::optional<std::string> StagingFolder::check_target(std::vector<Seen>* seen) const {
  struct stat st {};
  if (::stat(target_.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode)) return write_failure_message(shown_, kFileOfThatName);
  // The rules of a file, for the folder and for each file in it that the export replaces.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return write_failure_message(shown_, kReadOnlyFolder);
  }
  if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    return write_failure_message(shown_, errno);
  }
  const auto names = names_in(target_);
  if (!names) return write_failure_message(shown_, errno);
  for (const std::string& name : *names) {
    if (!listed(replaceable_, name)) return write_failure_message(shown_, kForeignFiles);
  }
  for (const std::string& name : *names) {
    const std::string shown = shown_ + "/" + name;
    struct stat f {};
    if (::lstat((target_ + "/" + name).c_str(), &f) != 0)
      return write_failure_message(shown, errno);
    using file_io::Fault;
    std::optional<Fault> fault;
    if (!S_ISREG(f.st_mode)) {
      fault = Fault::kNotRegular;
    } else if (file_io::is_protected(file_io::FileId{static_cast<std::uint64_t>(f.st_dev),
                                                     static_cast<std::uint64_t>(f.st_ino)})) {
      fault = Fault::kSameAsInput;
    } else if ((f.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      fault = Fault::kReadOnlyFile;
    } else if (f.st_nlink > 1) {
      fault = Fault::kHardLinked;
    }
    if (fault) return file_io::write_failure(shown, file_io::Error{*fault, 0});
    if (seen != nullptr) {
      seen->push_back(Seen{
          name, static_cast<std::uint64_t>(f.st_dev), static_cast<std::uint64_t>(f.st_ino),
          static_cast<std::uint64_t>(f.st_size), nanoseconds(f.st_mtim), nanoseconds(f.st_ctim)});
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
  const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return write_failure_message(shown_, errno);
  std::optional<file_io::Error> error = file_io::write_all(fd, bytes);
  if (!error && ::fsync(fd) != 0) error = file_io::error_from_errno(errno);
  if (::close(fd) != 0 && !error) error = file_io::error_from_errno(errno);
  if (error) return file_io::write_failure(shown_, *error);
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
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  const mode_t mode = exists ? old.st_mode & 07777 : default_mode(0777);
  if (::chmod(staging_.c_str(), mode) != 0) return write_failure_message(shown_, errno);
  if (!exists) {
    if (::rename(staging_.c_str(), target_.c_str()) != 0) {
      return write_failure_message(shown_, errno);
    }
    staging_.clear();
    file_io::forget_staging_folder(signal_slot_);
    return std::nullopt;
  }
  const auto replaced = swap_folders(staging_, target_);
  if (!replaced) return write_failure_message(shown_, errno);
  staging_.clear();
  file_io::forget_staging_folder(signal_slot_);
  settle_old_folder(*replaced);
  return std::nullopt;
}

// The old folder held only our files when the target was checked. What is in it now as it was
// then goes; a file saved into it since (under another name, or over one of ours) is kept: one
// of another name joins the new folder, the rest stay in the old folder, which is then put
// beside the target under a visible name. The notice says which.
void StagingFolder::settle_old_folder(const std::string& old) {
  std::vector<std::string> moved;
  std::vector<std::string> kept;
  for (const std::string& name : names_in(old).value_or(std::vector<std::string>{})) {
    const std::string path = old + "/" + name;
    struct stat f {};
    if (::lstat(path.c_str(), &f) != 0) continue;
    const Seen now{name,
                   static_cast<std::uint64_t>(f.st_dev),
                   static_cast<std::uint64_t>(f.st_ino),
                   static_cast<std::uint64_t>(f.st_size),
                   nanoseconds(f.st_mtim),
                   nanoseconds(f.st_ctim)};
    if (S_ISREG(f.st_mode) && std::find(seen_.begin(), seen_.end(), now) != seen_.end() &&
        ::unlink(path.c_str()) == 0) {
      continue;
    }
    if (!listed(replaceable_, name) && place_without_replacing(path, target_ + "/" + name)) {
      moved.push_back(name);
    } else {
      kept.push_back(name);
    }
  }
  std::string where;
  if (::rmdir(old.c_str()) != 0) {
    where = old;
    for (int n = 1; n <= 100; ++n) {
      const std::string visible = target_ + ".previous" + (n == 1 ? "" : "-" + std::to_string(n));
      if (place_without_replacing(old, visible) ||
          (::access(visible.c_str(), F_OK) != 0 && ::rename(old.c_str(), visible.c_str()) == 0)) {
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
