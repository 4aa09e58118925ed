#pragma once
// The system calls under the staging folder (staging_folder.h), one implementation per system:
// staging_folder_posix.cpp and staging_folder_windows.cpp. The folder's rules are written once,
// in staging_folder.cpp, in these terms. Paths are UTF-8 on Windows (wide characters at every
// call, so Japanese folder names work) and bytes elsewhere. Not for the folder's users.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/file_io.h"

namespace kelvara::staging_system {

using file_io::Error;

// Between a folder and a name in the paths this layer makes.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

enum class Kind {
  kFile,    // an ordinary file
  kFolder,  // a folder
  kLink,    // a symbolic link (on Windows also a junction), looked at without following it
  kOther,   // a device, a named pipe, a socket
};

struct Status {
  Kind kind = Kind::kOther;
  file_io::FileId id;  // the same numbers file_io::identity gives
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970
  std::int64_t changed = 0;   // the last change of content or attributes, nanoseconds
  std::uint32_t links = 1;    // the file's names (hard links)
  // Marked read-only: no write permission for anyone (POSIX), the read-only attribute of a file
  // (Windows, where the attribute means nothing for a folder).
  bool read_only = false;
};

// What path is: the link itself (follow false) or what it leads to (follow true). Nothing, with
// error set, when it cannot be looked at; error.fault is kNotFound when there is nothing there.
std::optional<Status> status(const std::string& path, bool follow, Error& error);

// Whether the folder's owner is the user the program runs as.
bool owned_by_me(const std::string& folder);

// The names in a folder, without "." and "..". Nothing, with error set, when it cannot be read.
std::optional<std::vector<std::string>> names_in(const std::string& folder, Error& error);

// The folder a link leads to, links followed all the way; kDanglingLink when to nothing.
std::variant<std::string, Error> resolve_link(const std::string& path);

// Refused when this user may not put files into the folder or move it.
std::optional<Error> may_replace_folder(const std::string& folder);

// A new, empty folder named prefix and six letters or digits in parent, hidden where the system
// hides folders by an attribute; its path.
std::variant<std::string, Error> make_folder(const std::string& parent, std::string_view prefix);

// A new file (never an existing one) with every byte written (through the file layer's one
// write, file_io::write_all) and flushed to the disk.
std::optional<Error> write_new_file(const std::string& path, std::string_view bytes);

bool remove_file(const std::string& path);
bool remove_empty_folder(const std::string& path);
void remove_tree(const std::string& path);

// The staging folder made ready to take the place of target: the permissions of the folder it
// replaces (a new folder those a new folder gets), visible.
std::optional<Error> ready_for_target(const std::string& staging, const std::string& target,
                                      bool replacing);

// Moves from (a file or a folder) to the name to, which must be free.
std::optional<Error> move_to_free_name(const std::string& from, const std::string& to);

// Like move_to_free_name, but fails without a message; true when it was moved.
bool place_without_replacing(const std::string& from, const std::string& to);

// Puts the folder fresh in the place of the folder old; returns where the old one went. The two
// are swapped in one step where the system can; otherwise the old one is moved aside first
// (under fresh's name with "-old" after it), and back again when the new one cannot take its
// place.
std::variant<std::string, Error> swap_folders(const std::string& fresh, const std::string& old);

}  // namespace kelvara::staging_system
