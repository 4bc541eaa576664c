#include "core/destination.h"

#include "core/app.h"
#include "core/output_paths.h"
#include "platform/characters.h"
#include "platform/platform.h"

bool enterDestination(SfxApp& app) {
  const char16_t* folder = app.destinationFolder.c_str();
  app.outputBase.assign(u"");
  if (platform::setCurrentDirectory(folder)) return true;  // an existing folder is used as it is
  WideString chain(app.destinationFolder);
  const uint32_t length = chain.length();
  if (length != 0 && !isPathSeparator(*chain.charAt(length - 1))) chain.appendChar(u'\\');
  // A folder that was created but cannot be entered is a failure too: the run writes into
  // the current directory, which would still be the previous one. Only a folder too long to
  // be the current directory (Win32's must be shorter than MAX_PATH with its final
  // separator) is written into through full paths instead.
  // An install into a folder it made itself removes that folder again when it is undone, and
  // the folders above it that it made on the way.
  app.createdDestination = !platform::isFolder(chain.c_str());
  app.createdParents = 0;
  for (WideString above(app.destinationFolder); parentFolder(above) && !platform::isFolder(above.c_str());) {
    ++app.createdParents;
  }
  if (!createFolderChain(chain.c_str())) return false;
  if (platform::setCurrentDirectory(folder)) return true;
  if (chain.length() < platform::MAX_PATH_UNITS - 1 || !platform::isFolder(chain.c_str())) return false;
  app.outputBase = chain;
  return true;
}
