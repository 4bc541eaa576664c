// The console tool's system calls on Windows.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/win32_scoped.h"
#include "tools/zsfx/console.h"

namespace platform {

// argc and argv go unused: the arguments are split from the wide command line by
// CommandLineToArgvW, whose first entry, the program name, is skipped; if splitting fails the list
// is empty.
std::vector<std::u16string> commandLineArguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::u16string> args;
  int count = 0;
  const ScopedLocalMemory<wchar_t*> wideArgs(CommandLineToArgvW(GetCommandLineW(), &count));
  if (wideArgs == nullptr) return args;
  // wchar_t is 16 bits on Windows, so each wide argument is read as UTF-16 as it stands.
  for (int i = 1; i < count; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(wideArgs.get()[i]));
  return args;
}

void prepareConsoleOutput() {
  SetConsoleOutputCP(CP_UTF8);
  // Binary mode keeps the C runtime from turning each "\n" into "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

const char16_t* nullDevicePath() { return u"NUL"; }

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::FILE* openStdioFile(const char16_t* path, const char* mode) {
  wchar_t wideMode[8] = {};
  // The mode is ASCII, widened unit by unit; at most 7 units are copied, so the eighth stays zero
  // and ends the string.
  for (int i = 0; i < 7 && mode[i] != 0; ++i) wideMode[i] = static_cast<wchar_t>(mode[i]);
  return _wfopen(reinterpret_cast<const wchar_t*>(path), wideMode);
}

}  // namespace platform
