// The fonts of Windows: the files in the system's fonts folder (%WINDIR%\Fonts) and in the
// user's (%LOCALAPPDATA%\Microsoft\Windows\Fonts, where fonts installed for one user go), read
// as wide characters so that a folder under a Japanese user name is found.
#include <string>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"
#include "platform/fonts.h"
#include "platform/windows_api.h"

namespace kelvara {
namespace {

// An environment variable as UTF-8; empty when it is not set.
std::string environment(const wchar_t* name) {
  std::wstring value(::GetEnvironmentVariableW(name, nullptr, 0), L'\0');
  if (value.empty()) return {};
  const DWORD n = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  if (n == 0 || n >= value.size()) return {};
  return file_io::narrow(value.data(), static_cast<int>(n));
}

class WindowsFonts : public FontFinder {
 public:
  std::vector<FontFile> fonts_for(const std::string& face) override {
    std::vector<std::string> folders;
    std::string windows = environment(L"WINDIR");
    if (windows.empty()) windows = environment(L"SystemRoot");
    if (!windows.empty()) folders.push_back(windows + "\\Fonts");
    const std::string local = environment(L"LOCALAPPDATA");
    if (!local.empty()) folders.push_back(local + "\\Microsoft\\Windows\\Fonts");
    return windows_fonts_for(face, folders,
                             [](const std::string& path) { return file_io::exists(path); });
  }
};

}  // namespace

std::unique_ptr<FontFinder> system_font_finder() { return std::make_unique<WindowsFonts>(); }

}  // namespace kelvara
