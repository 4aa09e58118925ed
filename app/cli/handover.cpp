#include "app/cli/handover.h"

#ifdef _WIN32
#include "platform/windows_api.h"
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"

namespace kelvara::cli {
namespace {
#ifdef _WIN32
constexpr const wchar_t* kFullProgram = L"kelvara-cli-full.exe";
#else
constexpr const char* kFullProgram = "kelvara-cli-full";
#endif
}  // namespace

bool needs_full_program(const std::vector<std::string>& args) {
  const ParseResult parsed = parse_options(args);
  if (!parsed.options) return false;
  const Options& o = *parsed.options;
  return o.command == Command::kGisExport || o.command == Command::kMapExport ||
         o.command == Command::kDrawing || o.pdf.has_value();
}

#ifdef _WIN32
namespace {

// A path as UTF-8, as the messages are written.
std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// One argument as the C runtime of the started program splits its command line again: in
// quotes when it has blanks or quotes or is empty, a quote inside escaped with a backslash, and
// the backslashes before a quote (or before the closing quote) doubled.
std::wstring quote_argument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

}  // namespace

// Windows has no replacing of a process: kelvara-cli-full, from this program's folder, runs with
// the same arguments and the same console, and its exit status becomes this program's.
int run_full_program(char** /*argv*/) {
  namespace fs = std::filesystem;
  std::wstring self(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  self.resize(length);
  const fs::path candidate = fs::path(self).parent_path() / kFullProgram;
  std::error_code ec;
  if (length == 0 || !fs::is_regular_file(candidate, ec)) {
    std::cerr << "kelvara-cli: GIS 出力、PDF 印刷と地積測量図を受け持つ kelvara-cli-full.exe が "
              << utf8(fs::path(self).parent_path()) << " にありません\n";
    return kFailed;
  }
  std::wstring command = quote_argument(candidate.wstring());
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; args != nullptr && i < count; ++i) command += L" " + quote_argument(args[i]);
  if (args != nullptr) ::LocalFree(args);

  // The same standard input, output and error (a console, a file, a pipe), handed on
  // explicitly: redirected ones reach the child only so.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  for (const HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
      ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(candidate.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
    std::cerr << "kelvara-cli: " << utf8(candidate) << " を起動できません（エラー "
              << ::GetLastError() << "）\n";
    return kFailed;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = static_cast<DWORD>(kFailed);
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
#else
int run_full_program(char** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const fs::path places[] = {folder, folder.parent_path() / "libexec" / "kelvara"};
  for (const fs::path& place : places) {
    const fs::path candidate = place / kFullProgram;
    if (!fs::is_regular_file(candidate, ec)) continue;
    const std::string path = candidate.string();
    argv[0] = const_cast<char*>(path.c_str());
    ::execv(path.c_str(), argv);
    std::cerr << "kelvara-cli: " << path << " を起動できません: " << std::strerror(errno) << "\n";
    return kFailed;
  }
  std::cerr << "kelvara-cli: GIS 出力、PDF 印刷と地積測量図を受け持つ " << kFullProgram << " が "
            << places[0].string() << " にも " << places[1].string() << " にもありません\n";
  return kFailed;
}

#endif

// Reached only when the command line was not recognised as gis-export above, which the parser
// does not allow; said plainly all the same.
int cmd_gis_export(Context& ctx) {
  ctx.message("GIS 出力は kelvara-cli-full が受け持ちます");
  return kFailed;
}

int cmd_drawing(Context& ctx) {
  ctx.message("地積測量図は kelvara-cli-full が受け持ちます");
  return kFailed;
}

#ifdef KELVARA_REGISTRY_MAP
int cmd_map_export(Context& ctx) {
  ctx.message("地図の書き出しは kelvara-cli-full が受け持ちます");
  return kFailed;
}
#endif

}  // namespace kelvara::cli
