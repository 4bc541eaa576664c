// The settings block at the start of the SFX payload, and the record it is read into.
#pragma once

#include <cstdint>

#include "core/read_context.h"
#include "core/settings_layout.h"
#include "core/wide_string.h"

struct SfxSettings {
  uint8_t complete = 0;  // 1 only when every field of a non-zero-marker block was read
  WideString title;
  WideString destination;  // absolute, composed by readSettings
  WideString shortcutTarget;
  WideString programToRun;
  WideString shortcutName;
  uint8_t startMenuOption = 0;
  uint8_t desktopOption = 0;
  uint8_t sendToOption = 0;
};

// Reads the block at offset of file into settings (which must be in its initial state).
// True when the block was read, the 1-byte block with marker 0 included; *end is then the
// offset right behind it, the first byte of the LZH archive.
bool readSettings(const ReadContext& file, uint64_t offset, SfxSettings& settings, uint64_t* end);

// GetCurrentDirectoryW into a 260-unit buffer; the empty text (not "no text") on failure or
// when the path does not fit.
WideString currentDirectoryPath();
// The path of a shell special folder (CSIDL), or the empty text.
WideString shellFolderPath(int csidl);
