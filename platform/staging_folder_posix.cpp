// The staging folder on POSIX systems: made with mkdtemp beside the target, each file flushed
// to the disk, and an existing target folder swapped with the new one in one step where the
// system can (renameat2 with RENAME_EXCHANGE).
#include "platform/staging_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/file_io.h"
#include "platform/text_file.h"

namespace kelvara {

namespace {

// Writes every byte to the open file fd, going on after an interruption. False with errno set
// when a write fails (and on every call while testing_hooks::fail_writes_with_errno is set).
bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (testing_hooks::fail_writes_with_errno != 0) {
      errno = testing_hooks::fail_writes_with_errno;
      return false;
    }
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}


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

void StagingFolder::make_staging() {
  std::string pattern = folder_of(target_) + "/.kelvara-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = write_failure_message(target_, errno);
    return;
  }
  staging_ = pattern;
}

StagingFolder::~StagingFolder() {
  if (staging_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(staging_, ignored);
}

std::string StagingFolder::path(const std::string& name) const {
  return name.empty() ? staging_ : staging_ + "/" + name;
}

std::optional<std::string> StagingFolder::check_target() const {
  struct stat st {};
  if (::stat(target_.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode)) return file_in_the_way();
  const auto names = names_in(target_);
  if (!names) return write_failure_message(target_, errno);
  return refuse_unless_ours(*names);
}

std::optional<std::string> StagingFolder::write_staged(const std::string& name,
                                                       std::string_view bytes) {
  const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return write_failure_message(target_, errno);
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return write_failure_message(target_, err);
  return std::nullopt;
}

std::optional<std::string> StagingFolder::commit_folder() {
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  const mode_t mode = exists ? old.st_mode & 07777 : default_mode(0777);
  if (::chmod(staging_.c_str(), mode) != 0) return write_failure_message(target_, errno);
  if (!exists) {
    if (::rename(staging_.c_str(), target_.c_str()) != 0) {
      return write_failure_message(target_, errno);
    }
    staging_.clear();
    return std::nullopt;
  }
  const auto replaced = swap_folders(staging_, target_);
  if (!replaced) return write_failure_message(target_, errno);
  staging_.clear();
  // The old folder held only our files (checked above); anything that appeared in it since
  // keeps it from being removed.
  for (const std::string& name : replaceable_) ::unlink((*replaced + "/" + name).c_str());
  ::rmdir(replaced->c_str());
  return std::nullopt;
}

}  // namespace kelvara
