// The staging folder's system calls on POSIX systems (Linux first: folders are swapped in one
// step and a name is taken only while free where the kernel and the file system offer it).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"
#include "platform/staging_folder_system.h"

namespace kelvara::staging_system {

namespace {

// Turns the errno left by the call just made into the file layer's Error, so it has to run before
// any other call can change errno.
Error last_error() { return file_io::error_from_errno(errno); }

// Seconds and nanoseconds are joined into one count: 2 s and 500 ns give 2000000500.
std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A kLink comes out only of an lstat result, that is, when status is asked not to follow.
Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kFile;
  if (S_ISDIR(mode)) return Kind::kFolder;
  if (S_ISLNK(mode)) return Kind::kLink;
  return Kind::kOther;
}

// The umask can only be read by setting it, so it is set to 0 and put straight back. For example,
// bits 0777 under a mask of 022 give 0755.
mode_t default_mode(mode_t bits) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(bits & ~mask);
}

}  // namespace

// follow chooses stat (what a link leads to) or lstat (the link itself).
std::optional<Status> status(const std::string& path, bool follow, Error& error) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    error = last_error();
    return std::nullopt;
  }
  Status s;
  s.kind = kind_of(st.st_mode);
  s.id =
      file_io::FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.modified = nanoseconds(st.st_mtim);
  s.changed = nanoseconds(st.st_ctim);
  s.links = static_cast<std::uint32_t>(st.st_nlink);
  // Read-only only when none of owner, group and others may write: 0444 is read-only, 0644 is not.
  s.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return s;
}

bool owned_by_me(const std::string& folder) {
  struct stat st {};
  // lstat, so a link is judged by its own owner and not by the folder it leads to.
  return ::lstat(folder.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

std::optional<std::vector<std::string>> names_in(const std::string& folder, Error& error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    error = last_error();
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::variant<std::string, Error> resolve_link(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    // An ENOENT from realpath, whether the path or the end of a link in it is missing, is reported
    // as a link to nothing.
    if (errno == ENOENT) return Error{file_io::Fault::kDanglingLink, ENOENT};
    return last_error();
  }
  std::string folder = resolved;
  std::free(resolved);
  return folder;
}

std::optional<Error> may_replace_folder(const std::string& folder) {
  // AT_EACCESS checks the effective user, the same user that later writes into the folder and
  // moves it.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return last_error();
  return std::nullopt;
}

std::variant<std::string, Error> make_folder(const std::string& parent, std::string_view prefix) {
  // mkdtemp replaces the six X's, creates the folder with mode 0700 and never reuses a name that
  // exists. ready_for_target later sets the mode the target needs.
  std::string pattern = parent + "/" + std::string(prefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return last_error();
  return pattern;
}

std::optional<Error> write_new_file(const std::string& path, std::string_view bytes) {
  // O_EXCL fails when the name exists, so an existing file or link is never written through. The
  // mode 0666 is then narrowed by the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  std::optional<Error> error = file_io::write_all(fd, bytes);
  // The flush is tried only after a full write. The first error is the one returned, and the
  // descriptor is closed on every path.
  if (!error && ::fsync(fd) != 0) error = file_io::error_from_errno(errno);
  if (::close(fd) != 0 && !error) error = file_io::error_from_errno(errno);
  return error;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool remove_empty_folder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

void remove_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::optional<Error> ready_for_target(const std::string& staging, const std::string& target,
                                      bool replacing) {
  struct stat old {};
  const bool had = replacing && ::stat(target.c_str(), &old) == 0;
  // The replaced folder's bits, with 07777 keeping the setuid, setgid and sticky bits. For a new
  // target, the bits a new folder gets under the umask.
  const mode_t mode = had ? old.st_mode & 07777 : default_mode(0777);
  if (::chmod(staging.c_str(), mode) != 0) return last_error();
  return std::nullopt;
}

std::optional<Error> move_to_free_name(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return std::nullopt;
}

bool place_without_replacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only the errors saying that the call or the flag is not supported fall back; EEXIST and the
  // rest mean the name was not taken.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
  // A file gets the name by a hard link, which never replaces; a folder, which has no hard
  // links, only when nothing has the name.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  struct stat st {};
  // The fallback for a folder: from must be a folder and to must not exist before a plain rename.
  return ::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::lstat(to.c_str(), &st) != 0 &&
         errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
}

std::variant<std::string, Error> swap_folders(const std::string& fresh, const std::string& old) {
#ifdef RENAME_EXCHANGE
  // Both names change at once, so the old folder now sits at fresh's path, which is what is
  // returned.
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, old.c_str(), RENAME_EXCHANGE) == 0) {
    return fresh;
  }
  if (errno != EINVAL && errno != ENOSYS) return last_error();
#endif
  // For a staging folder /d/xAbc123, the old folder waits at /d/xAbc123-old.
  const std::string aside = fresh + "-old";
  if (::rename(old.c_str(), aside.c_str()) != 0) return last_error();
  if (::rename(fresh.c_str(), old.c_str()) != 0) {
    const Error error = last_error();
    ::rename(aside.c_str(), old.c_str());
    return error;
  }
  return aside;
}

}  // namespace kelvara::staging_system
