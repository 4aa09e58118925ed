// The parts of the file layer that every system shares: the words for each fault and the
// protected input.
#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/file_io_internal.h"
#include "platform/utf8.h"

namespace kelvara::file_io {

namespace {
// One input to protect: its path, which is looked up again at each check (so a file deleted or
// replaced since then is judged afresh), and the words that name it in a refusal.
struct ProtectedInput {
  std::string path;
  std::string kind;
};
// The index of an entry is the code that a kSameAsInput error carries, so entries keep the order
// in which they were protected.
std::vector<ProtectedInput> protected_inputs;

// The words for the input of the refusal's code.
std::string protected_kind(int which) {
  // A code outside the list, such as a negative one or one left from a cleared list, gets generic
  // words instead of indexing past the end.
  if (which < 0 || static_cast<std::size_t>(which) >= protected_inputs.size()) {
    return "入力ファイル";
  }
  return protected_inputs[static_cast<std::size_t>(which)].kind;
}
}  // namespace

// Clearing first means the inputs of an earlier command stop being protected; an empty path leaves
// the list empty.
void protect_input(const std::string& path, std::string_view kind) {
  protected_inputs.clear();
  if (!path.empty()) protected_inputs.push_back({path, std::string(kind)});
}

// Duplicates are kept; protected_input reports the first matching index, so the earlier kind names
// the file.
void protect_another_input(const std::string& path, std::string_view kind) {
  if (!path.empty()) protected_inputs.push_back({path, std::string(kind)});
}

// The OutputFile's destructor discards the temporary file on the early return. A failed write is
// not checked here: the file holds the error and commit returns it.
std::optional<Error> write_whole_file(const std::string& path, std::string_view bytes,
                                      Existing existing) {
  OutputFile file;
  if (auto error = file.open(path, existing)) return error;
  file.write(bytes);
  return file.commit();
}

// Two phases: every file is staged before any is placed, so a failure while staging leaves every
// target untouched. For example, if file 1 of 3 fails to stage, the result is {1, error} and all
// three are discarded.
std::optional<GroupFailure> commit_together(const std::vector<OutputFile*>& files) {
  const auto drop_all = [&files] {
    for (OutputFile* file : files) file->discard();
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto error = files[i]->stage()) {
      drop_all();
      return GroupFailure{i, *error};
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto error = files[i]->place()) {
      // This walks j from i-1 down to 0, putting back only the files already placed, newest first;
      // file i is not restored because its own place failed.
      for (std::size_t j = i; j-- > 0;) files[j]->restore();
      drop_all();
      return GroupFailure{i, *error};
    }
  }
  // The old files' kept names are dropped only now, after every file is in place, so that a
  // restore stays possible until then.
  for (OutputFile* file : files) file->finish();
  return std::nullopt;
}

std::optional<Error> write_all(NativeFile file, std::string_view bytes) {
  while (!bytes.empty()) {
    const Written written = write_some(file, bytes);
    if (written.error) return written.error;
    // A write that takes nothing and reports nothing would be asked again for ever.
    if (written.count == 0) return Error{Fault::kIoError, 0};
    // The min guards against a reported count above the request. For example, 10 bytes with 4
    // written leaves 6 for the next round.
    bytes.remove_prefix(std::min(written.count, bytes.size()));
  }
  return std::nullopt;
}

// If only one path leads to a file, the identities differ and the result is false. When neither
// exists, for example two spellings of a new output, the result rests on the folder's identity and
// same_name; a missing folder gives false.
bool same_file(const std::string& a, const std::string& b) {
  const auto a_id = identity(a);
  const auto b_id = identity(b);
  if (a_id || b_id) return a_id == b_id;
  const auto a_folder = identity(folder_of(a));
  return a_folder && a_folder == identity(folder_of(b)) && same_name(name_of(a), name_of(b));
}

// Each check runs identity on every protected path, so a path that no longer leads to a file
// matches nothing.
std::optional<int> protected_input(const FileId& id) {
  for (std::size_t i = 0; i < protected_inputs.size(); ++i) {
    if (identity(protected_inputs[i].path) == id) return static_cast<int>(i);
  }
  return std::nullopt;
}

// The order decides which refusal a user sees. A folder is refused before the ordinary test, which
// would also reject it. A loaded input is named before its read-only mark. kKeep comes last, so
// kExists is returned only for a target that would otherwise be accepted.
std::optional<Error> existing_target_refusal(
    const ExistingTarget& target, Existing existing,
    const std::function<std::optional<Error>()>& system_refusal) {
  if (target.folder) return Error{Fault::kIsFolder, 0};
  if (!target.ordinary) return Error{Fault::kNotRegular, 0};
  if (const auto input = protected_input(target.id)) return Error{Fault::kSameAsInput, *input};
  // The file's mark decides, not the caller's privileges: a file marked read-only is not
  // replaced even for the administrator.
  if (target.read_only) return Error{Fault::kReadOnlyFile, 0};
  if (auto refused = system_refusal()) return refused;
  if (target.names > 1) return Error{Fault::kHardLinked, 0};
  if (existing == Existing::kKeep) return Error{Fault::kExists, 0};
  return std::nullopt;
}

std::string temporary_name(std::string_view target_name, unsigned long long process,
                           unsigned serial, unsigned long long clock) {
  // Short, so that a long target name still leaves room; the target's name helps a user who
  // finds one after a power cut.
  const std::string_view kept = utf8::take(target_name, 40);
  char suffix[64];
  // The clock is cut to its low 40 bits, so the suffix stays short. For example, process 1234,
  // serial 7 and clock 0x1F for report.txt give ".report.txt.kelvara-1234-7-1f".
  std::snprintf(suffix, sizeof suffix, "%llu-%u-%llx", process, serial, clock & 0xFFFFFFFFFFull);
  std::string name = ".";
  name.append(kept).append(".kelvara-").append(suffix);
  return name;
}

// Examples: "a/b.txt" gives "a", "b.txt" gives ".", and "/b" gives "/". On Windows, "\b" gives "\"
// and "C:\b" gives "C:\".
std::string folder_of(const std::string& path) {
#ifdef _WIN32
  // The folder of C:\x is the root of the drive, C:\ with its separator: a bare C: would mean
  // that drive's current folder.
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
#else
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
#endif
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
#ifdef _WIN32
  const auto slash = path.find_last_of("/\\");
#else
  const auto slash = path.find_last_of('/');
#endif
  // A path ending in a separator yields an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Error error_from_errno(int err) {
  // Several numbers share one fault, and code keeps the exact number. Numbers not listed become
  // kOther, whose description shows the number and the system's text.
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
    // A full quota counts as a full disk, where the system defines EDQUOT.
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
  // Access changes only a few phrases. For a write, kNotFound means the folder is missing, since
  // the file itself is about to be created.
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
      // The figure comes from kMaxInputBytes, not from a caller's max_bytes: 256 MiB divided by 1
      // MiB gives "256 MB".
      return std::to_string(kMaxInputBytes / (1024 * 1024)) + " MB を超えています";
    case Fault::kSameAsInput: {
      // A blank between Japanese and a Latin word, as every message writes it.
      const std::string kind = protected_kind(error.code);
      // A kind starting with an ASCII byte, such as the default "SIMA ファイル", gets a blank after
      // 読み込んだ. A Japanese kind or an empty one does not.
      return std::string("読み込んだ") +
             (!kind.empty() && static_cast<unsigned char>(kind[0]) < 0x80 ? " " : "") + kind +
             "そのものです";
    }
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
  // Reached for kOther and for any fault the switch does not return on.
  return "システムのエラー " + std::to_string(error.code) + "：" + system_error_text(error.code);
}

std::string read_failure(const std::string& path, const Error& error) {
  return "ファイル「" + path + "」を読み込めません（" + describe(error, Access::kRead) + "）。";
}

std::string write_failure(const std::string& path, const Error& error) {
  // The second overload lets a caller put a reason of its own into the same message.
  return write_failure(path, describe(error, Access::kWrite));
}

std::string write_failure(const std::string& path, const std::string& reason) {
  return "ファイル「" + path + "」に書き込めませんでした（" + reason +
         "）。ファイルは作成も変更もしていません。";
}

}  // namespace kelvara::file_io
