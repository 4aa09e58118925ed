#pragma once
// Shared by the implementations of the file layer; not for its users.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace kelvara::file_io {

#ifdef _WIN32
// UTF-8 to the system's wide characters; nothing when the text is not valid UTF-8.
std::optional<std::wstring> wide(const std::string& utf8);
// Wide characters (length -1: up to the terminator, which is then counted) to UTF-8.
std::string narrow(const wchar_t* text, int length);
// The fault of a Windows error code (GetLastError).
Error error_from_windows(unsigned long code);
// The error of the calling thread's last failed system call.
Error last_error();
// A path as the system names a file ("\\?\C:\a", "\\?\UNC\server\a") in the form a user
// knows ("C:\a", "\\server\a"), as UTF-8.
std::string without_long_prefix(std::wstring path);
#endif

enum class ReadEnd { kComplete, kTooLarge, kFailed };

// Which of the protected inputs (protect_input) id is, in the order they were protected; nothing
// when it is none of them. A refusal carries it as its code (Fault::kSameAsInput).
std::optional<int> protected_input(const FileId& id);

// An open file as the system names it.
#ifdef _WIN32
using NativeFile = void*;  // a HANDLE
#else
using NativeFile = int;  // a descriptor
#endif

// What one write of some bytes came to: how many went out, or why none did.
struct Written {
  std::size_t count = 0;
  std::optional<Error> error;
};

// The system's write of some of bytes (not empty) to the open file, going on after an
// interruption (file_io_posix.cpp, file_io_windows.cpp).
Written system_write(NativeFile file, std::string_view bytes);
#ifndef _WIN32
// Whether a temporary file can be made without a name and linked in under its name later:
// Linux's unnamed files are linked in through /proc, so without /proc they never get a name.
bool system_has_unnamed_files();
#endif

// The step from the file layer's outputs to those two. It has a translation unit of its own
// (file_io_seam.cpp, holding nothing else) that only passes the calls on, so that a program can
// link its own definitions in that file's place and meet a full disk, or a file system without
// unnamed files, on demand.
Written write_some(NativeFile file, std::string_view bytes);
#ifndef _WIN32
bool unnamed_files_possible();
#endif

// Asked by commit_together just before a staged file takes its target's place: the system's own
// version lets every file pass; a test's refuses the one it is told to, to meet a set that fails
// halfway through.
std::optional<Error> before_placing(const std::string& target);

// Writes every byte to the open file, going on after a short write; the error that stopped it.
std::optional<Error> write_all(NativeFile file, std::string_view bytes);

// What a system tells of a write's target that exists (after a link is followed).
struct ExistingTarget {
  bool folder = false;
  bool ordinary = true;  // an ordinary file (not a device, a named pipe, a socket)
  FileId id;
  bool read_only = false;   // no write permission bits (POSIX), the read-only attribute (Windows)
  std::uint32_t names = 1;  // hard links
};

// The policy of file_io.h for a target that exists, in its order: why the write is refused, or
// nothing. system_refusal is the system's own check of this user's access, made after the
// file's marks and before the names are counted.
std::optional<Error> existing_target_refusal(
    const ExistingTarget& target, Existing existing,
    const std::function<std::optional<Error>()>& system_refusal);

// The name of a temporary file beside a target named target_name: hidden by its dot, with the
// target's name cut short (whole characters, so that a Japanese name stays valid UTF-8) and a
// suffix that no other run picks at the same moment.
std::string temporary_name(std::string_view target_name, unsigned long long process,
                           unsigned serial, unsigned long long clock);

// Whether two names in one folder are the same name to the system (file_io_posix.cpp: the same
// bytes; file_io_windows.cpp: equal but for case).
bool same_name(const std::string& a, const std::string& b);

// The folder that holds path ("." for a bare name; on Windows either separator, and a drive's
// root keeps its separator) and the last component of path.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);

// The error that ended a read, or nothing when the file was read as far as wanted.
inline std::optional<Error> read_end_error(ReadEnd end, const Error& failure) {
  switch (end) {
    case ReadEnd::kFailed:
      return failure;
    case ReadEnd::kTooLarge:
      return Error{Fault::kTooLarge, 0};
    case ReadEnd::kComplete:
      break;
  }
  return std::nullopt;
}

// A hidden folder in which a set of files is being written (staging_folder.h): until it is
// forgotten, SIGINT, SIGTERM and SIGHUP remove the files of these names in it and then the
// folder, as they remove a temporary file. The slot to forget it by, or -1 when it could not be
// noted (a path too long for the table; the folder is then left to the ordinary clean-up).
int remember_staging_folder(const std::string& folder, const std::vector<std::string>& names);
void forget_staging_folder(int& slot);

// The names of the temporary files that exist at the moment, in a fixed table that a signal
// or console handler can walk without allocating or locking: a slot is filled before it is
// marked used and unmarked before it is filled again.
template <typename Char, std::size_t kLength>
class TemporaryNames {
 public:
  // The slot's index, or -1 when the name does not fit or every slot is taken (the file is then
  // left to the ordinary clean-up only).
  int add(std::basic_string_view<Char> path) {
    if (path.size() >= kLength) return -1;
    const std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      Slot& slot = slots_[i];
      if (slot.used.load()) continue;
      std::copy(path.begin(), path.end(), slot.path.begin());
      slot.path[path.size()] = Char{};
      slot.used.store(true);
      return static_cast<int>(i);
    }
    return -1;
  }

  void remove(int& slot) {
    if (slot >= 0) slots_[static_cast<std::size_t>(slot)].used.store(false);
    slot = -1;
  }

  // Calls drop with every name in use; safe inside a signal handler when drop is.
  template <typename Drop>
  void drop_all(Drop drop) {
    for (Slot& slot : slots_) {
      if (slot.used.load()) drop(slot.path.data());
    }
  }

 private:
  struct Slot {
    std::atomic<bool> used{false};
    std::array<Char, kLength> path{};
  };
  std::array<Slot, 16> slots_;
  std::mutex mutex_;
};

// The size of the pieces read_file_pieces hands on.
inline constexpr std::size_t kReadPiece = std::size_t{1} << 18;

// Hands a file to each piece by piece with read_some as read_all has it: at most max_bytes
// (a file that grew past the limit while being read is noticed), stopping when each says so.
template <typename ReadSome>
ReadEnd read_pieces(std::uint64_t max_bytes, ReadSome read_some,
                    const std::function<bool(std::string_view)>& each) {
  std::string piece(kReadPiece, '\0');
  std::uint64_t done = 0;
  while (true) {
    const long long got = read_some(piece.data(), piece.size());
    if (got < 0) return ReadEnd::kFailed;
    if (got == 0) return ReadEnd::kComplete;
    done += static_cast<std::uint64_t>(got);
    if (done > max_bytes) return ReadEnd::kTooLarge;
    if (!each(std::string_view(piece.data(), static_cast<std::size_t>(got)))) {
      return ReadEnd::kComplete;
    }
  }
}

// Reads a whole file into bytes with read_some(into, room), which gives the count read, 0 at
// the end or a negative count on failure. size is what the file held when it was opened; one
// byte more than max_bytes is asked for, so that a file that grew past the limit is noticed.
template <typename ReadSome>
ReadEnd read_all(std::string& bytes, std::uint64_t size, std::uint64_t max_bytes,
                 ReadSome read_some) {
  bytes.resize(static_cast<std::size_t>(size) + 1);
  std::size_t done = 0;
  while (true) {
    if (done == bytes.size()) {
      if (done > max_bytes) break;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(done * 2, max_bytes + 1)));
    }
    const long long got = read_some(bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      bytes.clear();
      return ReadEnd::kFailed;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done > max_bytes) {
    bytes.clear();
    return ReadEnd::kTooLarge;
  }
  bytes.resize(done);
  return ReadEnd::kComplete;
}

}  // namespace kelvara::file_io
