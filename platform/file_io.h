#pragma once
// The program's one way to the file system: a whole file read with a size limit and only when
// it is an ordinary file, a file written through a temporary file that takes the target's place
// in one step once it is complete, and the identity of a file. Paths are bytes: POSIX systems
// get them exactly as given, Windows reads them as UTF-8. The POSIX implementation is
// file_io_posix.cpp, the Windows one file_io_windows.cpp; file_io.cpp holds what they share.
//
// What a write does with its target (the same for every output, text or PDF):
//   - a symbolic link is written through: its target gets the new content, the link stays;
//   - an existing file keeps its permissions and, where the system permits, its owner;
//   - refused with a message, the target left as it was: a file without write permission
//     (read-only), anything that is not an ordinary file (a folder, a device, a named pipe),
//     a file with more than one name (a hard link: replacing it would part the names), a link
//     whose target does not exist, and a file the program has loaded (protect_input).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::file_io {

// What went wrong, in terms a surveyor can act on.
enum class Fault {
  kNotFound,       // the file, or for a new file its folder, does not exist
  kNoFolder,       // a component of the path is not a folder
  kPermission,     // the system refused access
  kReadOnlyFile,   // the file has no write permission
  kReadOnlyPlace,  // the file system is mounted read-only (or the medium is protected)
  kNoSpace,        // disk or quota full
  kFileTooBig,     // the file system cannot hold a file of this size
  kIsFolder,       // the path names a folder
  kNotRegular,     // a device, a named pipe, a socket
  kHardLinked,     // the file has more than one name
  kDanglingLink,   // a symbolic link to nothing
  kExists,         // a new file's name was taken by someone else while it was written
  kTooLarge,       // an input beyond the size limit
  kSameAsInput,    // a file the program has loaded (code: which of them)
  kBadName,        // a name the system cannot take (not UTF-8 on Windows)
  kNameTooLong,
  kLinkLoop,  // symbolic links that lead round in a circle
  kIoError,   // the device reported an error
  kTooManyOpen,
  kOutOfMemory,
  kBusy,        // in use by another program
  kClosed,      // a descriptor that is not open (a closed standard output)
  kBrokenPipe,  // the program reading a pipe has ended
  kOther,       // anything else: code holds the system's error number
};

struct Error {
  Fault fault = Fault::kOther;
  int code = 0;  // errno on POSIX systems, GetLastError() on Windows; 0 when none applies
};

enum class Access { kRead, kWrite };

// The reason as a short Japanese phrase for a message about reading or writing a file.
std::string describe(const Error& error, Access access);

// The messages for a file that could not be read or written, naming the path.
std::string read_failure(const std::string& path, const Error& error);
std::string write_failure(const std::string& path, const Error& error);
std::string write_failure(const std::string& path, const std::string& reason);

// The fault of a C library error number (the numbers of <cerrno>).
Error error_from_errno(int err);

// The system's own text for an error number (used only where no Japanese phrase exists).
std::string system_error_text(int code);

// The identity of a file: the same for every name and link that leads to it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileId&) const = default;
};

// The identity of the file a path leads to (links followed); nothing when there is none.
std::optional<FileId> identity(const std::string& path);

// Whether two paths name one file: the same identity when both lead to one, else the same
// folder (by its identity) and the same name (on Windows in any case, as the system takes it).
bool same_file(const std::string& a, const std::string& b);

// Whether path leads to a file that is not a folder.
bool exists(const std::string& path);

// The files the program works from: no write replaces a file that one of these paths leads to,
// by whatever name or link the write is given (its identity decides, so a second name, a link or
// on Windows another case of the name is the same file). protect_input makes path the only one
// (an empty path clears them all); protect_another_input adds one, for a command that reads more
// than one file (the drawing's information file and map, the target survey of a fit). The
// protection follows the path, so a file deleted since leaves nothing protected. kind names the
// file in the refusal ("読み込んだ地図ファイルそのものです").
void protect_input(const std::string& path, std::string_view kind = "SIMA ファイル");
void protect_another_input(const std::string& path, std::string_view kind);

// A SIMA file at the limits of the data set is a few tens of megabytes; nothing a surveyor
// loads comes near this.
inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{256} * 1024 * 1024;

struct FileBytes {
  std::string bytes;
  std::optional<Error> error;  // set when nothing was read
};

// Reads a whole ordinary file of at most max_bytes. A named pipe or a device is refused at
// once (opening one never waits for a writer); so is a larger file, before anything is read.
FileBytes read_whole_file(const std::string& path, std::uint64_t max_bytes = kMaxInputBytes);

// Reads the same kind of file piece by piece (each at most 256 KB), handing each piece to
// `each` as it comes, for an input that is parsed as it is read and never held whole. Returns
// the error that ended the read, or nothing when `each` has had the whole file or asked to stop
// by returning false.
std::optional<Error> read_file_pieces(const std::string& path, std::uint64_t max_bytes,
                                      const std::function<bool(std::string_view)>& each);

enum class Existing {
  kReplace,  // an existing file is replaced
  kKeep,     // the write fails (kExists) when the name is taken at the moment it is placed
};

class OutputFile;

// Which file of a set could not be placed, and why (commit_together).
struct GroupFailure {
  std::size_t file = 0;  // its index in the set
  Error error;
};

// Several files that make one result (a divided survey and its drawing's information, a drawing's
// PDF and TIFF), each opened and written as an OutputFile: every target was checked when its file
// was opened, before any of them was written. Places all of them or none: each is first made
// complete and durable under a name of its own beside its target; then they take their targets'
// places one by one, a replaced file kept under a hidden name beside it until every one is in
// place. When one cannot be placed, those placed before it are put back as they were (a new file
// is removed, a replaced one is its old file again), and nothing of the set is left behind.
std::optional<GroupFailure> commit_together(const std::vector<OutputFile*>& files);

// A file being written. Bytes go to a temporary file beside the target (without a name where
// the file system allows, so that not even a killed process leaves it behind; otherwise one
// that SIGINT, SIGTERM and SIGHUP remove). commit() makes them durable and puts the file in
// the target's place in one step. A file that is not committed leaves nothing behind.
class OutputFile {
 public:
  OutputFile();
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks the target against the policy above and opens the temporary file.
  std::optional<Error> open(const std::string& path, Existing existing);
  // Appends bytes; false once a write has failed (the error comes back from commit).
  bool write(std::string_view bytes);
  // Flushes, closes and places the file. On failure the target is as it was.
  std::optional<Error> commit();
  // Drops the temporary file; the target is untouched.
  void discard();

 private:
  friend std::optional<GroupFailure> commit_together(const std::vector<OutputFile*>& files);
  // The steps of commit_together: the file complete and durable under a name of its own; put in
  // the target's place, an old file kept aside; put back as it was before place; the old file
  // dropped once every file of the set is in place.
  std::optional<Error> stage();
  std::optional<Error> place();
  void restore();
  void finish();

  struct State;
  std::unique_ptr<State> state_;
};

// A whole file of bytes written through an OutputFile: the target is replaced only by the
// complete new file, under the policy above.
std::optional<Error> write_whole_file(const std::string& path, std::string_view bytes,
                                      Existing existing = Existing::kReplace);

// For programs that use the standard streams: a closed standard descriptor is reopened on the
// null device for reading only, so that no file the program opens takes its number and a write
// to it fails instead of vanishing. On Windows standard output passes bytes unchanged to a pipe
// or a file, and standard output and error that are a console take the program's UTF-8 text
// in wide characters, leaving the console's code page as it was.
void prepare_standard_streams();

// Whether standard output is a console (a terminal) that a person reads, not a pipe or a file.
bool standard_output_is_console();

// The program's arguments after its name, as UTF-8 on Windows, as given elsewhere.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace kelvara::file_io
