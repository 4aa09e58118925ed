#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/cp932.h"

namespace kelvara {

namespace testing_hooks {
int fail_writes_with_errno = 0;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::string describe_errno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "書き込みの権限がありません";
    case ENOSPC:
    case EDQUOT:
      return "ディスクの空き容量が足りません";
    case EISDIR:
      return "同じ名前のフォルダーがあります";
    case ENOENT:
    case ENOTDIR:
      return "フォルダーが見つかりません";
    case EROFS:
      return "読み取り専用の場所です";
    default:
      return std::strerror(err);
  }
}

std::string write_failure_message(const std::string& path, const std::string& reason) {
  return "ファイル「" + path + "」に書き込めませんでした（" + reason +
         "）。ファイルは作成も変更もしていません。";
}

std::string write_failure_message(const std::string& path, int err) {
  return write_failure_message(path, describe_errno(err));
}

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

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

void TextReader::consume_line_end() {
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  ++line_;
}

std::string_view TextReader::read_field() {
  const std::string_view all(text_);
  while (pos_ < all.size() && is_blank(all[pos_])) ++pos_;
  std::string_view field;
  if (pos_ < all.size() && all[pos_] == '"') {
    const std::size_t start = ++pos_;
    while (pos_ < all.size() && all[pos_] != '"' && !is_line_end(all[pos_])) ++pos_;
    field = all.substr(start, pos_ - start);
    if (pos_ < all.size() && all[pos_] == '"') ++pos_;
    // Whatever stands between the closing mark and the separator belongs to no field.
    while (pos_ < all.size() && all[pos_] != ',' && !is_line_end(all[pos_])) ++pos_;
  } else {
    const std::size_t start = pos_;
    while (pos_ < all.size() && all[pos_] != ',' && !is_line_end(all[pos_])) ++pos_;
    std::size_t end = pos_;
    while (end > start && is_blank(all[end - 1])) --end;
    field = all.substr(start, end - start);
  }
  if (pos_ < all.size()) {
    if (all[pos_] == ',') {
      ++pos_;
    } else {
      consume_line_end();
    }
  }
  return field;
}

std::string_view TextReader::read_line() {
  const std::string_view all(text_);
  const std::size_t start = pos_;
  while (pos_ < all.size() && !is_line_end(all[pos_])) ++pos_;
  const std::string_view line = all.substr(start, pos_ - start);
  if (pos_ < all.size()) consume_line_end();
  return line;
}

ReadResult read_text_file(const std::string& path) {
  ReadResult result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    result.error = "ファイル「" + path + "」を開けません（" +
                   (err == ENOENT ? std::string("見つかりません") : describe_errno(err)) + "）。";
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    result.error = "ファイル「" + path + "」を開けません（フォルダーです）。";
    return result;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0));
  std::size_t done = 0;
  while (true) {
    if (done == bytes.size()) bytes.resize(bytes.size() + 65536);  // grew, or not a plain file
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      result.error = "ファイル「" + path + "」を読み込めません（" + describe_errno(err) + "）。";
      return result;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(done);
  DecodeResult decoded = decode_cp932(bytes);
  result.bad_bytes = decoded.bad_bytes;
  result.first_bad_line = decoded.first_bad_line;
  result.reader.emplace(std::move(decoded.text));
  return result;
}

std::optional<std::string> write_text_file(const std::string& path, std::string_view utf8_text) {
  const std::string bytes = encode_cp932(utf8_text).bytes;
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) return write_failure_message(path, EISDIR);

  std::string temp_name = folder_of(path) + "/.kelvara-XXXXXX";
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return write_failure_message(path, errno);
  temp_name.assign(temp.data());

  mode_t mode = 0;
  if (exists) {
    mode = target.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = static_cast<mode_t>(0666 & ~mask);
  }
  bool ok = write_all(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp_name.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp_name.c_str());
    return write_failure_message(path, err);
  }
  return std::nullopt;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string file_name_of(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace kelvara
