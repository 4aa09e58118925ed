// The file layer on Windows: paths are UTF-8 turned into the system's wide characters; an
// existing file is replaced with ReplaceFileW, which keeps its attributes, owner and
// permissions; a new one is moved into place with MoveFileExW and write-through.
#include "platform/windows_api.h"
// windows.h first: shellapi.h needs its types.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"

namespace kelvara::file_io {

// ---- Text and errors -------------------------------------------------------------------------

std::optional<std::wstring> wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), n);
  return out;
}

std::string narrow(const wchar_t* text, int length) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

Error error_from_windows(unsigned long code) {
  const int c = static_cast<int>(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return {Fault::kNotFound, c};
    case ERROR_DIRECTORY:
      return {Fault::kNoFolder, c};
    case ERROR_ACCESS_DENIED:
      return {Fault::kPermission, c};
    case ERROR_WRITE_PROTECT:
      return {Fault::kReadOnlyPlace, c};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {Fault::kNoSpace, c};
    case ERROR_FILE_TOO_LARGE:
      return {Fault::kFileTooBig, c};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return {Fault::kExists, c};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {Fault::kBusy, c};
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NO_UNICODE_TRANSLATION:
      return {Fault::kBadName, c};
    case ERROR_FILENAME_EXCED_RANGE:
      return {Fault::kNameTooLong, c};
    case ERROR_CANT_RESOLVE_FILENAME:
      return {Fault::kLinkLoop, c};
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return {Fault::kOutOfMemory, c};
    case ERROR_TOO_MANY_OPEN_FILES:
      return {Fault::kTooManyOpen, c};
    case ERROR_INVALID_HANDLE:
      return {Fault::kClosed, c};
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return {Fault::kBrokenPipe, c};
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return {Fault::kIoError, c};
    default:
      return {Fault::kOther, c};
  }
}

Error last_error() { return error_from_windows(::GetLastError()); }

std::string without_long_prefix(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    path = L"\\\\" + path.substr(8);
  } else if (path.starts_with(L"\\\\?\\") && path.size() >= 6 && path[5] == L':') {
    path = path.substr(4);
  }
  return narrow(path.c_str(), static_cast<int>(path.size()));
}

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (valid()) ::CloseHandle(h_);
    h_ = h;
  }
  HANDLE release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileId id_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileId{info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Opens what a path leads to (links followed) for its attributes only.
HANDLE open_for_attributes(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// ---- Temporary files that Ctrl+C and closing the console remove ------------------------------

TemporaryNames<wchar_t, 32768> temporaries;

// A staging folder's slot holds its path and then the names of its files, each ended by a NUL,
// and an empty name at the end.
TemporaryNames<wchar_t, 32768> staging_folders;

// Removes the files of the staging folder's slot and the folder, without allocating.
void drop_staging_folder(const wchar_t* slot) {
  const std::size_t folder_length = std::wcslen(slot);
  static wchar_t path[32768];  // the handler runs on one thread of its own
  for (const wchar_t* name = slot + folder_length + 1; *name != L'\0';
       name += std::wcslen(name) + 1) {
    const std::size_t name_length = std::wcslen(name);
    if (folder_length + 1 + name_length >= std::size(path)) continue;
    std::wmemcpy(path, slot, folder_length);
    path[folder_length] = L'\\';
    std::wmemcpy(path + folder_length + 1, name, name_length + 1);
    ::DeleteFileW(path);
  }
  ::RemoveDirectoryW(slot);
}

BOOL WINAPI remove_temporaries(DWORD /*event*/) {
  temporaries.drop_all([](const wchar_t* path) { ::DeleteFileW(path); });
  staging_folders.drop_all(drop_staging_folder);
  return FALSE;  // the default handler then ends the program
}

// Ctrl+C, Ctrl+Break and closing the console remove the temporary files and staging folders.
void install_cleanup_handler() {
  static std::once_flag once;
  std::call_once(once, [] { ::SetConsoleCtrlHandler(remove_temporaries, TRUE); });
}

int register_temporary(const std::wstring& path) {
  install_cleanup_handler();
  return temporaries.add(path);
}

void unregister_temporary(int& slot) { temporaries.remove(slot); }

}  // namespace

int remember_staging_folder(const std::string& folder, const std::vector<std::string>& names) {
  const auto w = wide(folder);
  if (!w) return -1;
  install_cleanup_handler();
  std::wstring slot = *w;
  slot.push_back(L'\0');
  for (const std::string& name : names) {
    const auto n = wide(name);
    if (!n || n->empty() || n->find(L'\0') != std::wstring::npos) continue;
    slot += *n;
    slot.push_back(L'\0');
  }
  // The table adds the final NUL, the empty name that ends the list.
  return staging_folders.add(slot);
}

void forget_staging_folder(int& slot) { staging_folders.remove(slot); }

// ---- Queries ---------------------------------------------------------------------------------

std::string system_error_text(int code) {
  std::array<wchar_t, 512> buffer{};
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, buffer.data(),
                                   static_cast<DWORD>(buffer.size()), nullptr);
  std::string text = narrow(buffer.data(), static_cast<int>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::optional<FileId> identity(const std::string& path) {
  const auto w = wide(path);
  if (!w) return std::nullopt;
  const Handle h(open_for_attributes(*w));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  return id_of(info);
}

bool same_name(const std::string& a, const std::string& b) {
  const auto wa = wide(a);
  const auto wb = wide(b);
  if (!wa || !wb) return a == b;
  return ::CompareStringOrdinal(wa->c_str(), static_cast<int>(wa->size()), wb->c_str(),
                                static_cast<int>(wb->size()), TRUE) == CSTR_EQUAL;
}

bool exists(const std::string& path) {
  const auto w = wide(path);
  if (!w) return false;
  const DWORD attributes = ::GetFileAttributesW(w->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// ---- Reading ---------------------------------------------------------------------------------

namespace {

// Opens path for reading when it is an ordinary file of at most max_bytes; h then holds it
// and size is what the file holds.
std::optional<Error> open_for_reading(const std::string& path, std::uint64_t max_bytes, Handle& h,
                                      std::uint64_t& size) {
  const auto w = wide(path);
  if (!w) return Error{Fault::kBadName, 0};
  const DWORD attributes = ::GetFileAttributesW(w->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Error{Fault::kIsFolder, 0};
  }
  h.reset(::CreateFileW(w->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.valid()) return last_error();
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h.get()) != FILE_TYPE_DISK) return Error{Fault::kNotRegular, 0};
  if (!::GetFileInformationByHandle(h.get(), &info)) return last_error();
  size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > max_bytes) return Error{Fault::kTooLarge, 0};
  return std::nullopt;
}

long long read_some(const Handle& h, char* into, std::size_t room) {
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
  DWORD got = 0;
  if (!::ReadFile(h.get(), into, want, &got, nullptr)) return -1;
  return got;
}

}  // namespace

FileBytes read_whole_file(const std::string& path, std::uint64_t max_bytes) {
  FileBytes result;
  Handle h;
  std::uint64_t size = 0;
  if ((result.error = open_for_reading(path, max_bytes, h, size))) return result;
  const ReadEnd end = read_all(result.bytes, size, max_bytes, [&h](char* into, std::size_t room) {
    return read_some(h, into, room);
  });
  result.error = read_end_error(end, last_error());
  return result;
}

std::optional<Error> read_file_pieces(const std::string& path, std::uint64_t max_bytes,
                                      const std::function<bool(std::string_view)>& each) {
  Handle h;
  std::uint64_t size = 0;
  if (auto error = open_for_reading(path, max_bytes, h, size)) return error;
  const ReadEnd end = read_pieces(
      max_bytes, [&h](char* into, std::size_t room) { return read_some(h, into, room); }, each);
  return read_end_error(end, last_error());
}

// ---- Writing ---------------------------------------------------------------------------------

struct OutputFile::State {
  std::wstring target;
  std::wstring temporary;
  int temp_slot = -1;
  Handle file;
  Existing existing = Existing::kReplace;
  bool had_target = false;
  std::optional<Error> error;
  // Placed as one of a set (commit_together): the old file's name while the set is placed, or
  // none; whether the file was placed under a name that was free.
  std::wstring kept;
  int kept_slot = -1;
  bool created = false;

  ~State() { drop(); }

  void drop() {
    file.reset();
    if (!temporary.empty()) ::DeleteFileW(temporary.c_str());
    temporary.clear();
    unregister_temporary(temp_slot);
    drop_kept();
  }

  void drop_kept() {
    if (!kept.empty()) ::DeleteFileW(kept.c_str());
    kept.clear();
    unregister_temporary(kept_slot);
  }
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

void OutputFile::discard() { state_.reset(); }

std::optional<Error> OutputFile::open(const std::string& path, Existing existing) {
  state_.reset();
  if (path.empty()) return Error{Fault::kNotFound, 0};
  const auto w = wide(path);
  if (!w) return Error{Fault::kBadName, 0};
  auto s = std::make_unique<State>();
  s->existing = existing;
  std::string target = path;

  const DWORD attributes = ::GetFileAttributesW(w->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Error{Fault::kIsFolder, 0};
    const Handle h(open_for_attributes(*w));
    if (!h.valid()) {
      const DWORD code = ::GetLastError();
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
          (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)) {
        return Error{Fault::kDanglingLink, static_cast<int>(code)};
      }
      return error_from_windows(code);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h.get(), &info) == 0) return last_error();
    const ExistingTarget existing_target{(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                         ::GetFileType(h.get()) == FILE_TYPE_DISK, id_of(info),
                                         (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0,
                                         info.nNumberOfLinks};
    // The system's access is checked when the file is replaced.
    if (auto refused = existing_target_refusal(existing_target, existing,
                                               [] { return std::optional<Error>(); })) {
      return refused;
    }
    // Written through a link: the file it leads to is the one replaced.
    std::wstring final_path(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(h.get(), final_path.data(),
                                                static_cast<DWORD>(final_path.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n > 0 && n < final_path.size()) {
      final_path.resize(n);
      target = without_long_prefix(std::move(final_path));
    }
    s->had_target = true;
  } else {
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) return error_from_windows(code);
  }
  const auto wide_target = wide(target);
  if (!wide_target) return Error{Fault::kBadName, 0};
  s->target = *wide_target;

  static std::atomic<unsigned> counter{0};
  const std::string folder = folder_of(target);
  const std::string name = name_of(target);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const auto temporary = wide(
        folder + "\\" +
        temporary_name(name, ::GetCurrentProcessId(), counter.fetch_add(1), ::GetTickCount64()));
    if (!temporary) return Error{Fault::kBadName, 0};
    s->temporary = *temporary;
    s->file.reset(::CreateFileW(s->temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (s->file.valid()) break;
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      s->temporary.clear();
      return error_from_windows(code);
    }
  }
  if (!s->file.valid()) {
    s->temporary.clear();
    return Error{Fault::kExists, 0};
  }
  s->temp_slot = register_temporary(s->temporary);
  state_ = std::move(s);
  return std::nullopt;
}

Written system_write(NativeFile file, std::string_view bytes) {
  // WriteFile takes a 32-bit count: a larger output goes out a gigabyte at a time.
  const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
  DWORD wrote = 0;
  if (!::WriteFile(file, bytes.data(), want, &wrote, nullptr)) return Written{0, last_error()};
  return Written{wrote, std::nullopt};
}

bool OutputFile::write(std::string_view bytes) {
  if (!state_ || state_->error) return false;
  state_->error = write_all(state_->file.get(), bytes);
  return !state_->error;
}

std::optional<Error> OutputFile::commit() {
  if (!state_) return Error{Fault::kOther, ERROR_INVALID_HANDLE};
  State& s = *state_;
  const auto fail = [this](Error error) {
    state_.reset();
    return error;
  };
  if (s.error) return fail(*s.error);
  if (!::FlushFileBuffers(s.file.get())) return fail(last_error());
  if (!::CloseHandle(s.file.release())) return fail(last_error());

  bool placed = false;
  if (s.had_target && s.existing == Existing::kReplace) {
    placed = ::ReplaceFileW(s.target.c_str(), s.temporary.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                            nullptr, nullptr) != 0;
    // A target removed in the meantime is simply created below.
    if (!placed && ::GetLastError() != ERROR_FILE_NOT_FOUND) return fail(last_error());
  }
  if (!placed) {
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (s.existing == Existing::kReplace) flags |= MOVEFILE_REPLACE_EXISTING;
    if (!::MoveFileExW(s.temporary.c_str(), s.target.c_str(), flags)) return fail(last_error());
  }
  s.temporary.clear();
  unregister_temporary(s.temp_slot);
  state_.reset();
  return std::nullopt;
}

std::optional<Error> OutputFile::stage() {
  if (!state_) return Error{Fault::kOther, ERROR_INVALID_HANDLE};
  State& s = *state_;
  if (s.error) return s.error;
  if (!::FlushFileBuffers(s.file.get())) return last_error();
  if (!::CloseHandle(s.file.release())) return last_error();
  return std::nullopt;
}

std::optional<Error> OutputFile::place() {
  if (!state_ || state_->temporary.empty()) return Error{Fault::kOther, ERROR_INVALID_HANDLE};
  State& s = *state_;
  const std::string target = narrow(s.target.data(), static_cast<int>(s.target.size()));
  if (auto refused = before_placing(target)) return refused;
  if (s.had_target && s.existing == Existing::kReplace) {
    // The old file goes to a hidden name beside it until the whole set is in place.
    static std::atomic<unsigned> counter{0};
    const auto kept = wide(folder_of(target) + "\\" +
                           temporary_name(name_of(target), ::GetCurrentProcessId(),
                                          counter.fetch_add(1) + 1000000, ::GetTickCount64()));
    if (!kept) return Error{Fault::kBadName, 0};
    if (::ReplaceFileW(s.target.c_str(), s.temporary.c_str(), kept->c_str(),
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                       nullptr) != 0) {
      s.kept = *kept;
      s.kept_slot = register_temporary(s.kept);
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
      return last_error();
    }
  }
  if (s.kept.empty()) {
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (s.existing == Existing::kReplace) flags |= MOVEFILE_REPLACE_EXISTING;
    if (!::MoveFileExW(s.temporary.c_str(), s.target.c_str(), flags)) return last_error();
    s.created = true;
  }
  s.temporary.clear();
  unregister_temporary(s.temp_slot);
  return std::nullopt;
}

void OutputFile::restore() {
  if (!state_) return;
  State& s = *state_;
  if (!s.kept.empty()) {
    if (::MoveFileExW(s.kept.c_str(), s.target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      s.kept.clear();
      unregister_temporary(s.kept_slot);
    }
  } else if (s.created) {
    ::DeleteFileW(s.target.c_str());
  }
  s.created = false;
}

void OutputFile::finish() {
  if (!state_) return;
  state_->drop_kept();
  state_.reset();
}

// ---- Standard streams and arguments ----------------------------------------------------------

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// A standard stream that is a console: the program's UTF-8 text is written as wide characters
// (WriteConsoleW), which every console shows whatever its code page, so the console's code page
// is never changed and nothing is left behind when the program ends, however it ends. A
// character cut between two writes waits for its other bytes.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (traits_type::to_char_type(c) == '\n' || pending_.size() >= kChunk) write_out();
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.size() >= kChunk || pending_.find('\n') != std::string::npos) write_out();
    return count;
  }
  int sync() override {
    write_out();
    return 0;
  }

 private:
  static constexpr std::size_t kChunk = 4096;

  // Writes what forms whole characters; the bytes of a character not yet complete stay.
  void write_out() {
    std::size_t whole = pending_.size();
    std::size_t back = 0;
    while (back < 4 && back < whole &&
           (static_cast<unsigned char>(pending_[whole - 1 - back]) & 0xC0) == 0x80)
      ++back;
    if (back < whole) {
      const auto lead = static_cast<unsigned char>(pending_[whole - 1 - back]);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (length > back + 1) whole -= back + 1;
    }
    if (whole == 0) return;
    const int size = static_cast<int>(whole);
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, nullptr, 0);
    if (n > 0) {
      std::wstring text(static_cast<std::size_t>(n), L'\0');
      ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, text.data(), n);
      DWORD written = 0;
      ::WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    pending_.erase(0, whole);
  }

  HANDLE console_;
  std::string pending_;
};

// Standard output or error on a console gets a console buffer for the rest of the process.
// The buffers are never destroyed: the standard streams are flushed once more after every
// static object has gone (the streams' own end comes last), so a buffer that ended with the
// statics would be written through after its end and the program would crash on its way out,
// after its work was done and its status set. What a buffer still holds at exit is written by
// that last flush.
void write_console_in_wide_characters(std::ostream& stream, DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (!is_console(handle)) return;
  auto* buffer = new ConsoleBuffer(handle);  // lives as long as the process
  stream.flush();
  stream.rdbuf(buffer);
}

}  // namespace

bool standard_output_is_console() { return is_console(::GetStdHandle(STD_OUTPUT_HANDLE)); }

void prepare_standard_streams() {
  // Output files written to standard output are bytes: no LF becomes CR LF on the way to a pipe
  // or a file. A console gets the text in wide characters instead.
  _setmode(_fileno(stdout), _O_BINARY);
  write_console_in_wide_characters(std::cout, STD_OUTPUT_HANDLE);
  write_console_in_wide_characters(std::cerr, STD_ERROR_HANDLE);
}

std::vector<std::string> program_arguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide_args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide_args == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(narrow(wide_args[i], -1));
  ::LocalFree(wide_args);
  // narrow() of a NUL-terminated text counts the terminator: drop it.
  for (std::string& arg : args) {
    if (!arg.empty() && arg.back() == '\0') arg.pop_back();
  }
  return args;
}

}  // namespace kelvara::file_io
