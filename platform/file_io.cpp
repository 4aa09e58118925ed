// The parts of the file layer that every system shares: the words for each fault and the
// protected input.
#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>

#include "platform/file_io_internal.h"

namespace kelvara::file_io {

namespace {
std::string protected_input;
}  // namespace

void protect_input(const std::string& path) { protected_input = path; }

std::optional<Error> write_whole_file(const std::string& path, std::string_view bytes,
                                      Existing existing) {
  OutputFile file;
  if (auto error = file.open(path, existing)) return error;
  file.write(bytes);
  return file.commit();
}

std::optional<Error> write_all(NativeFile file, std::string_view bytes) {
  while (!bytes.empty()) {
    const Written written = write_some(file, bytes);
    if (written.error) return written.error;
    // A write that takes nothing and reports nothing would be asked again for ever.
    if (written.count == 0) return Error{Fault::kIoError, 0};
    bytes.remove_prefix(std::min(written.count, bytes.size()));
  }
  return std::nullopt;
}

bool is_protected(const FileId& id) {
  return !protected_input.empty() && identity(protected_input) == id;
}

Error error_from_errno(int err) {
  switch (err) {
    case ENOENT:
      return {Fault::kNotFound, err};
    case ENOTDIR:
      return {Fault::kNoFolder, err};
    case EACCES:
    case EPERM:
      return {Fault::kPermission, err};
    case EROFS:
      return {Fault::kReadOnlyPlace, err};
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return {Fault::kNoSpace, err};
    case EFBIG:
      return {Fault::kFileTooBig, err};
    case EISDIR:
      return {Fault::kIsFolder, err};
    case EEXIST:
      return {Fault::kExists, err};
    case ENAMETOOLONG:
      return {Fault::kNameTooLong, err};
    case ELOOP:
      return {Fault::kLinkLoop, err};
    case EIO:
      return {Fault::kIoError, err};
    case EMFILE:
    case ENFILE:
      return {Fault::kTooManyOpen, err};
    case ENOMEM:
      return {Fault::kOutOfMemory, err};
    case EBUSY:
    case ETXTBSY:
      return {Fault::kBusy, err};
    case EILSEQ:
      return {Fault::kBadName, err};
    case EBADF:
      return {Fault::kClosed, err};
    case EPIPE:
      return {Fault::kBrokenPipe, err};
    default:
      return {Fault::kOther, err};
  }
}

std::string describe(const Error& error, Access access) {
  const bool reading = access == Access::kRead;
  switch (error.fault) {
    case Fault::kNotFound:
      return reading ? "見つかりません" : "フォルダーが見つかりません";
    case Fault::kNoFolder:
      return "フォルダーが見つかりません";
    case Fault::kPermission:
      return reading ? "読み込みの権限がありません" : "書き込みの権限がありません";
    case Fault::kReadOnlyFile:
      return "読み取り専用のファイルです";
    case Fault::kReadOnlyPlace:
      return "読み取り専用の場所です";
    case Fault::kNoSpace:
      return "ディスクの空き容量が足りません";
    case Fault::kFileTooBig:
      return "この場所に置ける大きさを超えています";
    case Fault::kIsFolder:
      return reading ? "フォルダーです" : "同じ名前のフォルダーがあります";
    case Fault::kNotRegular:
      return "通常のファイルではありません";
    case Fault::kHardLinked:
      return "ほかの名前（ハードリンク）と共有されているファイルです";
    case Fault::kDanglingLink:
      return "リンク先のファイルがありません";
    case Fault::kExists:
      return "書き込みの間に、同じ名前のファイルがほかで作られました";
    case Fault::kTooLarge:
      return std::to_string(kMaxInputBytes / (1024 * 1024)) + " MB を超えています";
    case Fault::kSameAsInput:
      return "読み込んだ SIMA ファイルそのものです";
    case Fault::kBadName:
      return "この名前はシステムで使えません";
    case Fault::kNameTooLong:
      return "名前が長すぎます";
    case Fault::kLinkLoop:
      return "シンボリックリンクが循環しています";
    case Fault::kIoError:
      return "ディスクや装置が入出力エラーを返しました";
    case Fault::kTooManyOpen:
      return "開いているファイルが多すぎます";
    case Fault::kOutOfMemory:
      return "メモリーが足りません";
    case Fault::kBusy:
      return "ほかのプログラムが使用中です";
    case Fault::kClosed:
      return "閉じられています";
    case Fault::kBrokenPipe:
      return "受け取る側のプログラムが終了しました";
    case Fault::kOther:
      break;
  }
  return "システムのエラー " + std::to_string(error.code) + "：" + system_error_text(error.code);
}

std::string read_failure(const std::string& path, const Error& error) {
  return "ファイル「" + path + "」を読み込めません（" + describe(error, Access::kRead) + "）。";
}

std::string write_failure(const std::string& path, const Error& error) {
  return write_failure(path, describe(error, Access::kWrite));
}

std::string write_failure(const std::string& path, const std::string& reason) {
  return "ファイル「" + path + "」に書き込めませんでした（" + reason +
         "）。ファイルは作成も変更もしていません。";
}

}  // namespace kelvara::file_io
