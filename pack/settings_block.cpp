// The settings block that precedes the LZH archive in a self-extracting file, written in the
// layout of core/settings_layout.h that the stub reads.
#include "core/settings_layout.h"
#include "pack/pack.h"

namespace {

// Writes a one-byte unit count followed by each UTF-16 unit, low byte first; for example "Hi"
// becomes 02 48 00 69 00. A string that is too long fails with an error that names the field.
bool appendCountedString(const std::u16string& text, const char* field, std::vector<uint8_t>& out,
                         std::string& error) {
  if (text.size() > SETTINGS_MAX_STRING_UNITS) {
    error = std::string(field) + " is " + std::to_string(text.size()) +
            " UTF-16 units long; the settings block holds at most " + std::to_string(SETTINGS_MAX_STRING_UNITS);
    return false;
  }
  // The cast keeps only the low byte of the count, so the length check above must come first.
  out.push_back(static_cast<uint8_t>(text.size()));
  for (char16_t unit : text) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return true;
}

}  // namespace

// The block is built locally and moved into out only on success, so a string that is too long
// leaves out unchanged.
bool encodeSettingsBlock(const SettingsBlockSpec& settings, std::vector<uint8_t>& out, std::string& error) {
  std::vector<uint8_t> block;
  if (!settings.present) {
    block.push_back(SETTINGS_MARKER_NONE);
    out = std::move(block);
    return true;
  }
  block.push_back(SETTINGS_MARKER_PRESENT);
  if (!appendCountedString(settings.title, "title", block, error)) return false;
  // Only 0 or 1 is written for the base flag, between the title and the destination.
  block.push_back(settings.programFilesBase ? 1 : 0);
  if (!appendCountedString(settings.destination, "destination", block, error)) return false;
  if (!appendCountedString(settings.shortcutTarget, "shortcut target", block, error)) return false;
  block.push_back(settings.startMenuOption);
  block.push_back(settings.desktopOption);
  block.push_back(settings.sendToOption);
  if (!appendCountedString(settings.programToRun, "program to run", block, error)) return false;
  if (!appendCountedString(settings.shortcutName, "shortcut name", block, error)) return false;
  out = std::move(block);
  return true;
}
