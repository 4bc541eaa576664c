#include "ui/destination_folder.h"

#include "core/app.h"
#include "core/destination.h"
#include "core/extract.h"
#include "core/free_space.h"
#include "platform/win32_text.h"
#include "ui/user_output.h"

// The destination is made a full path once, on OK (or at the start with /S or /D=), against
// the directory the program started in. Otherwise the second ensureDestination of the run
// would resolve a relative folder again against the folder the first call made current, and
// extract one level too deep. A full path does not change its folder here, whatever its
// length. An empty text stays empty.
void resolveFolder(WideString& folder) {
  const wchar_t* path = asWide(folder.c_str());
  if (path[0] == 0) return;
  const DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);  // terminator included
  if (needed == 0) return;
  WideString full;
  full.resizeZeroed(needed);
  const DWORD length = GetFullPathNameW(path, needed, reinterpret_cast<wchar_t*>(full.charAt(0)), nullptr);
  if (length > 0 && length < needed) folder = full;
}

bool ensureDestination(HWND owner, UserOutput& output, SfxApp& app) {
  if (enterDestination(app)) return true;
  // The folder whole, however long, and the system's reason.
  const WideString text =
      failureText(app.texts[Text::folderBefore], app.destinationFolder, app.texts[Text::cannotCreateAfter], GetLastError());
  output.tell(owner, asWide(text.c_str()), nullptr, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool prepareDestination(HWND owner, UserOutput& output, SfxApp& app) {
  // A run killed in this folder is repaired before anything else happens there.
  if (!recoverDestination(app)) return false;
  const SpaceNeed need = measureSpaceNeed(app, app.destinationFolder);
  if (!need.enough()) {
    output.tell(owner, asWide(diskSpaceText(app.texts, need).c_str()), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return ensureDestination(owner, output, app);
}
