#include "core/settings.h"

#include "platform/platform.h"

namespace {

// The block's fields in turn, from an offset that moves on past each one.
struct FieldReader {
  const ReadContext& file;
  uint64_t at;

  // One option or length byte; false when the file ends or the read fails.
  bool byte(uint8_t& value) {
    if (file.readAt(at, &value, 1) != 1) return false;
    ++at;
    return true;
  }
  // n UTF-16LE units into target (n + 1 units, the last one 0); every one of the 2n bytes
  // must arrive. The units arrive little-endian; on a big-endian host they would need
  // swapping, which no target of this program is.
  bool units(uint32_t n, WideString& target) {
    target.resizeZeroed(n + 1);
    if (file.readAt(at, target.charAt(0), 2 * size_t{n}) != 2 * int64_t{n}) return false;
    *target.charAt(n) = 0;
    at += 2 * uint64_t{n};
    return true;
  }
  // A length byte n followed by n UTF-16LE units.
  bool string(WideString& target) {
    uint8_t n = 0;
    return byte(n) && units(n, target);
  }
};

// A destination with a drive designation ("C:..."): what the runtime's path splitter
// reports as a drive is any first character followed by a colon.
bool hasDriveDesignation(const WideString& path) {
  return path.length() >= 2 && *path.charAt(1) == u':';
}

}  // namespace

WideString currentDirectoryPath() {
  // GetCurrentDirectoryW reports the size it needs when the buffer is too small, so a
  // current directory longer than MAX_PATH is taken whole instead of being lost: losing it
  // would root a relative destination on the drive instead.
  WideString path;
  path.resizeZeroed(platform::MAX_PATH_UNITS);
  uint32_t length = platform::getCurrentDirectory(path.charAt(0), platform::MAX_PATH_UNITS);
  if (length >= platform::MAX_PATH_UNITS) {
    const uint32_t needed = length;
    path.resizeZeroed(needed);
    length = platform::getCurrentDirectory(path.charAt(0), needed);
    if (length >= needed) length = 0;
  }
  if (length == 0) path.assign(u"");
  return path;
}

WideString shellFolderPath(int csidl) {
  // No special folder is cut short.
  WideString buffer;
  buffer.resizeZeroed(platform::LONGEST_PATH_UNITS);
  if (!platform::shellFolderPath(csidl, buffer.charAt(0), platform::LONGEST_PATH_UNITS)) return WideString(u"");
  return WideString(buffer.c_str());
}

bool readSettings(const ReadContext& file, uint64_t offset, SfxSettings& settings, uint64_t* end) {
  FieldReader fields{file, offset};
  uint8_t marker = 0;
  if (!fields.byte(marker)) return false;
  if (marker == SETTINGS_MARKER_NONE) {
    settings.title.assign(DEFAULT_TITLE);
    settings.destination = currentDirectoryPath();
    *end = fields.at;
    return true;
  }

  uint8_t titleLength = 0;
  if (!fields.byte(titleLength)) return false;
  if (titleLength == 0) {
    settings.title.assign(DEFAULT_TITLE);
  } else if (!fields.units(titleLength, settings.title)) {
    return false;
  }

  uint8_t programFilesBase = 0;
  if (!fields.byte(programFilesBase)) return false;

  uint8_t destinationLength = 0;
  if (!fields.byte(destinationLength)) return false;
  if (destinationLength == 0) {
    settings.destination = currentDirectoryPath();
  } else {
    WideString written;
    if (!fields.units(destinationLength, written)) return false;
    if (hasDriveDesignation(written)) {
      settings.destination = written;
    } else {
      // A relative destination hangs below Program Files or the current directory. No other
      // normalisation: "\Data" gives the base, "\" and "\Data".
      WideString base = programFilesBase != 0 ? shellFolderPath(platform::CSIDL_PROGRAM_FILES_ID)
                                              : currentDirectoryPath();
      base.ensureTrailingChar(u'\\');
      base.append(written);
      settings.destination = base;
    }
  }

  if (!fields.string(settings.shortcutTarget) || !fields.byte(settings.startMenuOption) ||
      !fields.byte(settings.desktopOption) || !fields.byte(settings.sendToOption) ||
      !fields.string(settings.programToRun) || !fields.string(settings.shortcutName)) {
    return false;
  }
  settings.complete = 1;
  *end = fields.at;
  return true;
}
