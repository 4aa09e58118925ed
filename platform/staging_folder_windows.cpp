// The staging folder's system calls on Windows: paths are UTF-8 turned into wide characters at
// every call, so folder names in Japanese work. A link is a symbolic link or a junction (the
// reparse points that lead elsewhere; others, such as a file kept in the cloud, are ordinary
// files and folders). Windows cannot swap two folders in one step: an existing target folder is
// moved aside, the new one takes its name, and the old one is moved back when that fails. A
// replaced folder has no permissions of its own to carry over: the new one inherits those of the
// folder around it, as the old one did.
#include "platform/windows_api.h"
// windows.h first: aclapi.h needs its types.
#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <filesystem>
#include <random>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"
#include "platform/staging_folder_system.h"

namespace kelvara::staging_system {

namespace {

using file_io::Fault;
using file_io::last_error;
using file_io::wide;

// Sharing every kind of access lets a file be looked at while other programs have it open, even
// for deleting or renaming it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Owns one handle and closes it when it leaves scope, so every early return below releases it. It
// cannot be copied, so the handle is closed only once.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// A path that cannot be turned into wide characters is reported as kBadName, with no system code.
std::optional<std::wstring> wide_path(const std::string& path, Error& error) {
  auto w = wide(path);
  if (!w) error = Error{Fault::kBadName, 0};
  return w;
}

Handle open(const std::wstring& path, DWORD access, bool follow) {
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. Without follow,
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it leads to. OPEN_EXISTING
  // never creates anything.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return Handle(
      ::CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

// Windows counts 100 ns steps from 1601.
std::int64_t nanoseconds(const LARGE_INTEGER& t) {
  constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
  // A LastWriteTime equal to kFrom1601To1970 gives 0, and one step later gives 100.
  return (t.QuadPart - kFrom1601To1970) * 100;
}

// Only symbolic links and junctions (mount points) count as links. Other reparse points are judged
// by their attributes, like any file or folder.
bool is_link_tag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

}  // namespace

std::optional<Status> status(const std::string& path, bool follow, Error& error) {
  const auto w = wide_path(path, error);
  if (!w) return std::nullopt;
  // Only the right to read attributes is asked for, so a file that others have open can still be
  // looked at.
  const Handle h = open(*w, FILE_READ_ATTRIBUTES, follow);
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info) ||
      !::GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic)) {
    error = last_error();
    return std::nullopt;
  }
  const DWORD attributes = info.dwFileAttributes;
  Status s;
  // A reparse point is asked for its tag only when not following. If the tag query fails, the
  // entry falls through to the folder and file checks.
  if (!follow && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      ::GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
      is_link_tag(tag.ReparseTag)) {
    s.kind = Kind::kLink;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    s.kind = Kind::kFolder;
  } else if (::GetFileType(h.get()) == FILE_TYPE_DISK) {
    s.kind = Kind::kFile;
  }
  // The 64-bit index is joined from two 32-bit halves: high 1 and low 2 give 4294967298.
  s.id = file_io::FileId{info.dwVolumeSerialNumber,
                         (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  s.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  s.modified = nanoseconds(basic.LastWriteTime);
  s.changed = nanoseconds(basic.ChangeTime);
  s.links = info.nNumberOfLinks;
  // The attribute counts only for a file, because for a folder it does not stop writing into it.
  s.read_only = s.kind == Kind::kFile && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return s;
}

// Every failure on the way (a bad name, no handle, no security information) gives false, so the
// folder is taken as not owned.
bool owned_by_me(const std::string& folder) {
  Error error;
  const auto w = wide_path(folder, error);
  if (!w) return false;
  // Opened without following, so the owner of a link or junction itself is read.
  const Handle h = open(*w, READ_CONTROL, false);
  if (!h.valid()) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // owner points into descriptor, which is freed only after both comparisons.
  if (::GetSecurityInfo(h.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool mine = false;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    // The user, or the owner the user's new files get (the administrators' group for an
    // elevated administrator).
    alignas(TOKEN_USER) unsigned char buffer[512];
    DWORD length = 0;
    if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)) {
      mine = ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
    }
    // Checked only when the user's own SID did not match. The same buffer is reused for the
    // token's default owner.
    if (!mine && ::GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &length)) {
      mine = ::EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner) != 0;
    }
    ::CloseHandle(token);
  }
  ::LocalFree(descriptor);
  return mine;
}

std::optional<std::vector<std::string>> names_in(const std::string& folder, Error& error) {
  const auto w = wide_path(folder, error);
  if (!w) return std::nullopt;
  std::wstring pattern = *w;
  // A separator is added only when missing: "C:\" becomes "C:\*" and "C:\d" becomes "C:\d\*".
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
  // Even an empty folder lists "." and "..", so a failure here means the folder cannot be read.
  if (find == INVALID_HANDLE_VALUE) {
    error = last_error();
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::wstring_view name(entry.cFileName);
    if (name != L"." && name != L"..") {
      // Each name is turned back into UTF-8, the form every path in this layer has.
      names.push_back(file_io::narrow(name.data(), static_cast<int>(name.size())));
    }
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return names;
}

std::variant<std::string, Error> resolve_link(const std::string& path) {
  Error error;
  const auto w = wide_path(path, error);
  if (!w) return error;
  // Opened following links, so the handle is on the final target. A missing file or path there
  // means a link to nothing.
  const Handle h = open(*w, FILE_READ_ATTRIBUTES, true);
  if (!h.valid()) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return Error{Fault::kDanglingLink, static_cast<int>(code)};
    }
    return file_io::error_from_windows(code);
  }
  // 32768 wide characters is room for the longest path Windows allows. A result of that length or
  // more does not fit and is reported as an error.
  std::wstring final_path(32768, L'\0');
  const DWORD n =
      ::GetFinalPathNameByHandleW(h.get(), final_path.data(), static_cast<DWORD>(final_path.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= final_path.size()) return last_error();
  final_path.resize(n);
  // With VOLUME_NAME_DOS the path comes back with the long-path prefix, which is taken off.
  return file_io::without_long_prefix(std::move(final_path));
}

std::optional<Error> may_replace_folder(const std::string& folder) {
  Error error;
  const auto w = wide_path(folder, error);
  if (!w) return error;
  // Files are added to the folder and the folder is moved (which takes the right to delete it).
  const Handle h = open(*w, DELETE | FILE_ADD_FILE, true);
  if (!h.valid()) return last_error();
  return std::nullopt;
}

std::variant<std::string, Error> make_folder(const std::string& parent, std::string_view prefix) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The counter gives calls within the same tick of one process different seeds.
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ ::GetTickCount64() ^
                         (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 16) ^
                         counter.fetch_add(1));
  // The 2 leaves out the closing NUL, so the 62 characters are picked by index 0 to 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  // Up to 100 names are tried. Only a name already taken leads to another try, and any other
  // failure returns at once.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string path = parent + kSeparator + std::string(prefix);
    for (int i = 0; i < 6; ++i) path += kLetters[pick(random)];
    Error error;
    const auto w = wide_path(path, error);
    if (!w) return error;
    if (::CreateDirectoryW(w->c_str(), nullptr)) {
      ::SetFileAttributesW(w->c_str(), FILE_ATTRIBUTE_HIDDEN);
      return path;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return last_error();
  }
  return Error{Fault::kExists, ERROR_ALREADY_EXISTS};
}

std::optional<Error> write_new_file(const std::string& path, std::string_view bytes) {
  Error error;
  const auto w = wide_path(path, error);
  if (!w) return error;
  // CREATE_NEW fails when the name exists, so an existing file is never overwritten. A share mode
  // of 0 keeps others from opening the file until it is closed.
  const HANDLE file = ::CreateFileW(w->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  std::optional<Error> failed = file_io::write_all(file, bytes);
  // The flush is tried only after a full write. The first error is kept, and the handle is closed
  // on every path.
  if (!failed && !::FlushFileBuffers(file)) failed = last_error();
  if (!::CloseHandle(file) && !failed) failed = last_error();
  return failed;
}

bool remove_file(const std::string& path) {
  // A name that cannot be turned into wide characters is simply reported as not removed.
  const auto w = wide(path);
  return w && ::DeleteFileW(w->c_str());
}

bool remove_empty_folder(const std::string& path) {
  const auto w = wide(path);
  return w && ::RemoveDirectoryW(w->c_str());
}

void remove_tree(const std::string& path) {
  const auto w = wide(path);
  if (!w) return;
  std::error_code ignored;
  // The wide path is given to the filesystem library so that Japanese names survive. Errors are
  // dropped, leaving whatever could not be removed.
  std::filesystem::remove_all(std::filesystem::path(*w), ignored);
}

// target and replacing are not used: the new folder inherits the permissions of the folder around
// it.
std::optional<Error> ready_for_target(const std::string& staging, const std::string& /*target*/,
                                      bool /*replacing*/) {
  Error error;
  const auto w = wide_path(staging, error);
  if (!w) return error;
  const DWORD attributes = ::GetFileAttributesW(w->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  const DWORD visible = attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN};
  if (visible != attributes &&
      !::SetFileAttributesW(w->c_str(), visible == 0 ? FILE_ATTRIBUTE_NORMAL : visible)) {
    return last_error();
  }
  return std::nullopt;
}

std::optional<Error> move_to_free_name(const std::string& from, const std::string& to) {
  Error error;
  const auto w_from = wide_path(from, error);
  // error holds the failure of whichever conversion failed last.
  const auto w_to = wide_path(to, error);
  if (!w_from || !w_to) return error;
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces anything.
  if (!::MoveFileExW(w_from->c_str(), w_to->c_str(), MOVEFILE_WRITE_THROUGH)) return last_error();
  return std::nullopt;
}

bool place_without_replacing(const std::string& from, const std::string& to) {
  // The same move, with its message dropped.
  return !move_to_free_name(from, to).has_value();
}

std::variant<std::string, Error> swap_folders(const std::string& fresh, const std::string& old) {
  // The old folder waits beside the staging folder under the same name with "-old" after it.
  const std::string aside = fresh + "-old";
  if (auto failed = move_to_free_name(old, aside)) return *failed;
  if (auto failed = move_to_free_name(fresh, old)) {
    // The old folder goes back so that the target keeps its old content. A failure of this move is
    // not reported.
    move_to_free_name(aside, old);
    return *failed;
  }
  return aside;
}

}  // namespace kelvara::staging_system
