// The file layer on POSIX systems (Linux first: unnamed temporary files and the rename that
// never replaces are used where the kernel and the file system offer them).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"

namespace kelvara::file_io {
namespace {

// ---- Temporary files that a signal removes -------------------------------------------------

TemporaryNames<char, PATH_MAX> temporaries;

// A staging folder's slot holds its path and then the names of its files, each ended by a NUL,
// and an empty name at the end.
TemporaryNames<char, PATH_MAX> staging_folders;

// Removes the files of the staging folder's slot and the folder, without allocating.
void drop_staging_folder(const char* slot) {
  const std::size_t folder_length = std::strlen(slot);
  char path[PATH_MAX];
  for (const char* name = slot + folder_length + 1; *name != '\0'; name += std::strlen(name) + 1) {
    const std::size_t name_length = std::strlen(name);
    if (folder_length + 1 + name_length >= sizeof path) continue;
    std::memcpy(path, slot, folder_length);
    path[folder_length] = '/';
    std::memcpy(path + folder_length + 1, name, name_length + 1);
    ::unlink(path);
  }
  ::rmdir(slot);
}

constexpr std::array<int, 3> kCleanupSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporaries_and_reraise(int sig) {
  temporaries.drop_all([](const char* path) { ::unlink(path); });
  staging_folders.drop_all(drop_staging_folder);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

// Installed once, and only for signals whose action is still the default: a program that
// handles them itself, or was started with them ignored, keeps that.
void install_cleanup_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int sig : kCleanupSignals) {
      struct sigaction current {};
      if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = remove_temporaries_and_reraise;
      ::sigemptyset(&action.sa_mask);
      ::sigaction(sig, &action, nullptr);
    }
  });
}

int register_temporary(const std::string& path) {
  install_cleanup_handlers();
  return temporaries.add(path);
}

void unregister_temporary(int& slot) { temporaries.remove(slot); }

}  // namespace

int remember_staging_folder(const std::string& folder, const std::vector<std::string>& names) {
  install_cleanup_handlers();
  std::string slot = folder;
  slot.push_back('\0');
  for (const std::string& name : names) {
    if (name.empty() || name.find('\0') != std::string::npos) continue;
    slot += name;
    slot.push_back('\0');
  }
  // The table adds the final NUL, the empty name that ends the list.
  return staging_folders.add(slot);
}

void forget_staging_folder(int& slot) { staging_folders.remove(slot); }

namespace {

FileId id_of(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Error last_error() { return error_from_errno(errno); }

// A name for a temporary file beside the target that no other run picks at the same moment.
std::string temporary_name(const std::string& folder, const std::string& target_name,
                           unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto clock =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  return folder + "/" +
         file_io::temporary_name(target_name, static_cast<unsigned long long>(::getpid()),
                                 counter.fetch_add(1) + attempt, clock);
}

int create_named(const std::string& folder, const std::string& target_name, std::string& name) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = temporary_name(folder, target_name, attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // durability of the new name; the content is already on disk
  ::close(fd);
}

}  // namespace

// ---- Queries ---------------------------------------------------------------------------------

std::string system_error_text(int code) { return std::strerror(code); }

std::optional<FileId> identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

bool same_name(const std::string& a, const std::string& b) { return a == b; }

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// ---- Reading ---------------------------------------------------------------------------------

namespace {

// Opens path for reading when it is an ordinary file of at most max_bytes; fd is then open
// and size what the file holds.
std::optional<Error> open_for_reading(const std::string& path, std::uint64_t max_bytes, int& fd,
                                      std::uint64_t& size) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return last_error();
  struct stat st {};
  std::optional<Error> error;
  if (::fstat(fd, &st) != 0) {
    error = last_error();
  } else if (S_ISDIR(st.st_mode)) {
    error = Error{Fault::kIsFolder, EISDIR};
  } else if (!S_ISREG(st.st_mode)) {
    error = Error{Fault::kNotRegular, 0};
  } else if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    error = Error{Fault::kTooLarge, 0};
  }
  if (error) {
    ::close(fd);
    fd = -1;
    return error;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return std::nullopt;
}

long long read_some(int fd, char* into, std::size_t room) {
  while (true) {
    const ssize_t got = ::read(fd, into, room);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

FileBytes read_whole_file(const std::string& path, std::uint64_t max_bytes) {
  FileBytes result;
  int fd = -1;
  std::uint64_t size = 0;
  if ((result.error = open_for_reading(path, max_bytes, fd, size))) return result;
  const ReadEnd end = read_all(result.bytes, size, max_bytes, [fd](char* into, std::size_t room) {
    return read_some(fd, into, room);
  });
  result.error = read_end_error(end, last_error());
  ::close(fd);
  return result;
}

std::optional<Error> read_file_pieces(const std::string& path, std::uint64_t max_bytes,
                                      const std::function<bool(std::string_view)>& each) {
  int fd = -1;
  std::uint64_t size = 0;
  if (auto error = open_for_reading(path, max_bytes, fd, size)) return error;
  const ReadEnd end = read_pieces(
      max_bytes, [fd](char* into, std::size_t room) { return read_some(fd, into, room); }, each);
  const std::optional<Error> error = read_end_error(end, last_error());
  ::close(fd);
  return error;
}

// ---- Writing ---------------------------------------------------------------------------------

struct OutputFile::State {
  std::string target;     // where the file goes: the given path, or the file a link leads to
  std::string temporary;  // the temporary file's name; empty while it has none
  int temp_slot = -1;
  int fd = -1;
  bool unnamed = false;  // an O_TMPFILE file, linked into the folder only at the end
  Existing existing = Existing::kReplace;
  bool had_target = false;
  struct stat target_stat {};
  std::optional<Error> error;
  // Placed as one of a set (commit_together): the old file's second name while the set is
  // placed, or none; whether the file was placed under a name that was free.
  std::string kept;
  int kept_slot = -1;
  bool created = false;

  ~State() { drop(); }

  void drop() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
    unregister_temporary(temp_slot);
    drop_kept();
  }

  void drop_kept() {
    if (!kept.empty()) ::unlink(kept.c_str());
    kept.clear();
    unregister_temporary(kept_slot);
  }

  // The new content with the old file's owner and permissions, on the disk.
  std::optional<Error> make_durable() const {
    if (had_target) {
      // The owner first: changing it clears the set-id bits that the mode then restores. Only
      // the administrator may give a file away; anyone else keeps the file as their own.
      if (::fchown(fd, target_stat.st_uid, target_stat.st_gid) != 0 && errno != EPERM) {
        return last_error();
      }
      if (::fchmod(fd, target_stat.st_mode & 07777) != 0) return last_error();
    }
    if (::fsync(fd) != 0) return last_error();
    return std::nullopt;
  }

  // Puts the named temporary file at the target only if the name is still free, in one step:
  // renameat2 where the file system has it, a hard link (which never replaces) where not.
  std::optional<Error> place_without_replacing() const {
    int placed = -1;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    placed = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (placed != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return last_error();
    }
#endif
    if (placed != 0) {
      if (::link(temporary.c_str(), target.c_str()) != 0) return last_error();
      ::unlink(temporary.c_str());
    }
    return std::nullopt;
  }
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

void OutputFile::discard() { state_.reset(); }

std::optional<Error> OutputFile::open(const std::string& path, Existing existing) {
  state_.reset();
  auto s = std::make_unique<State>();
  s->existing = existing;
  s->target = path;
  if (path.empty()) return Error{Fault::kNotFound, ENOENT};

  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // Written through: the file the link leads to is the one replaced.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
      return errno == ENOENT ? Error{Fault::kDanglingLink, ENOENT} : last_error();
    }
    s->target = resolved;
    std::free(resolved);
  }

  struct stat& st = s->target_stat;
  if (::stat(s->target.c_str(), &st) == 0) {
    s->had_target = true;
    const ExistingTarget target{S_ISDIR(st.st_mode), S_ISREG(st.st_mode), id_of(st),
                                (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0,
                                static_cast<std::uint32_t>(st.st_nlink)};
    const std::string& path_checked = s->target;
    if (auto refused = existing_target_refusal(target, existing, [&]() -> std::optional<Error> {
          if (::faccessat(AT_FDCWD, path_checked.c_str(), W_OK, AT_EACCESS) != 0) {
            return last_error();
          }
          return std::nullopt;
        })) {
      return refused;
    }
  } else if (errno != ENOENT) {
    return last_error();
  }

  const std::string folder = folder_of(s->target);
#ifdef O_TMPFILE
  // An unnamed file is linked in through /proc; without /proc it could never get a name.
  if (unnamed_files_possible()) {
    s->fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    s->unnamed = s->fd >= 0;
  }
#endif
  if (s->fd < 0) {
    s->fd = create_named(folder, name_of(s->target), s->temporary);
    if (s->fd < 0) {
      s->temporary.clear();
      return last_error();
    }
    s->temp_slot = register_temporary(s->temporary);
  }
  state_ = std::move(s);
  return std::nullopt;
}

Written system_write(NativeFile file, std::string_view bytes) {
  while (true) {
    const ssize_t n = ::write(file, bytes.data(), bytes.size());
    if (n >= 0) return Written{static_cast<std::size_t>(n), std::nullopt};
    if (errno != EINTR) return Written{0, last_error()};
  }
}

bool system_has_unnamed_files() { return ::access("/proc/self/fd", X_OK) == 0; }

bool OutputFile::write(std::string_view bytes) {
  if (!state_ || state_->error) return false;
  state_->error = write_all(state_->fd, bytes);
  return !state_->error;
}

std::optional<Error> OutputFile::commit() {
  if (!state_) return Error{Fault::kOther, EBADF};
  State& s = *state_;
  const auto fail = [this](Error error) {
    state_.reset();
    return error;
  };
  if (s.error) return fail(*s.error);
  if (auto error = s.make_durable()) return fail(*error);

  if (s.unnamed) {
    // Linked in under its final name, or for a replacement under a temporary one that the
    // rename then moves over the old file.
    const std::string proc = "/proc/self/fd/" + std::to_string(s.fd);
    std::string link_name = s.target;
    if (s.existing == Existing::kReplace) {
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, s.target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        link_name.clear();  // the name was free: done
      } else if (errno != EEXIST) {
        return fail(last_error());
      } else {
        for (unsigned attempt = 0;; ++attempt) {
          link_name = temporary_name(folder_of(s.target), name_of(s.target), attempt);
          if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, link_name.c_str(), AT_SYMLINK_FOLLOW) ==
              0) {
            s.temporary = link_name;
            s.temp_slot = register_temporary(link_name);
            break;
          }
          if (errno != EEXIST || attempt == 100) return fail(last_error());
        }
      }
    } else if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, s.target.c_str(), AT_SYMLINK_FOLLOW) !=
               0) {
      return fail(last_error());
    } else {
      link_name.clear();
    }
    ::close(s.fd);
    s.fd = -1;
    if (!link_name.empty() && ::rename(link_name.c_str(), s.target.c_str()) != 0) {
      return fail(last_error());
    }
  } else {
    const int fd = s.fd;
    s.fd = -1;
    if (::close(fd) != 0) return fail(last_error());
    if (s.existing == Existing::kReplace) {
      if (::rename(s.temporary.c_str(), s.target.c_str()) != 0) return fail(last_error());
    } else if (auto error = s.place_without_replacing()) {
      return fail(*error);
    }
  }
  s.temporary.clear();
  unregister_temporary(s.temp_slot);
  sync_folder(folder_of(s.target));
  state_.reset();
  return std::nullopt;
}

std::optional<Error> OutputFile::stage() {
  if (!state_) return Error{Fault::kOther, EBADF};
  State& s = *state_;
  if (s.error) return s.error;
  if (auto error = s.make_durable()) return error;
  if (s.unnamed) {
    // A name of its own beside the target, so that placing it is one rename.
    const std::string proc = "/proc/self/fd/" + std::to_string(s.fd);
    for (unsigned attempt = 0;; ++attempt) {
      const std::string name = temporary_name(folder_of(s.target), name_of(s.target), attempt);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        s.temporary = name;
        s.temp_slot = register_temporary(name);
        s.unnamed = false;
        break;
      }
      if (errno != EEXIST || attempt == 100) return last_error();
    }
  }
  const int fd = s.fd;
  s.fd = -1;
  if (::close(fd) != 0) return last_error();
  return std::nullopt;
}

std::optional<Error> OutputFile::place() {
  if (!state_ || state_->temporary.empty()) return Error{Fault::kOther, EBADF};
  State& s = *state_;
  if (auto refused = before_placing(s.target)) return refused;
  if (s.existing == Existing::kKeep) {
    if (auto error = s.place_without_replacing()) return error;
    s.created = true;
  } else {
    // The old file keeps a second name until the whole set is in place: a hard link where the
    // file system has them, else the old file moved aside (its name is free for a moment).
    const std::string folder = folder_of(s.target);
    for (unsigned attempt = 0;; ++attempt) {
      const std::string name = temporary_name(folder, name_of(s.target), attempt);
      if (::link(s.target.c_str(), name.c_str()) == 0 ||
          (errno != ENOENT && errno != EEXIST && ::rename(s.target.c_str(), name.c_str()) == 0)) {
        s.kept = name;
        s.kept_slot = register_temporary(name);
        break;
      }
      if (errno == ENOENT) break;  // no old file (any more): the name is simply taken
      if (errno != EEXIST || attempt == 100) return last_error();
    }
    if (::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
      const Error error = last_error();
      if (!s.kept.empty() && ::rename(s.kept.c_str(), s.target.c_str()) == 0) {
        s.kept.clear();
        unregister_temporary(s.kept_slot);
      }
      return error;
    }
    s.created = s.kept.empty();
  }
  s.temporary.clear();
  unregister_temporary(s.temp_slot);
  return std::nullopt;
}

void OutputFile::restore() {
  if (!state_) return;
  State& s = *state_;
  if (!s.kept.empty()) {
    if (::rename(s.kept.c_str(), s.target.c_str()) == 0) {
      s.kept.clear();
      unregister_temporary(s.kept_slot);
    }
  } else if (s.created) {
    ::unlink(s.target.c_str());
  }
  s.created = false;
  sync_folder(folder_of(s.target));
}

void OutputFile::finish() {
  if (!state_) return;
  state_->drop_kept();
  sync_folder(folder_of(state_->target));
  state_.reset();
}

// ---- Standard streams and arguments ----------------------------------------------------------

void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

bool standard_output_is_console() { return ::isatty(STDOUT_FILENO) == 1; }

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace kelvara::file_io
