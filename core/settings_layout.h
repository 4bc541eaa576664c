// The settings block between the stub and the LZH archive of a self-extracting file: what the
// stub reads (core/settings.cpp) and what zsfx make writes (pack/settings_block.cpp) share
// these facts, so that the two cannot drift apart.
//
// The block starts with a marker byte. SETTINGS_MARKER_NONE is the whole block: the stub
// shows no dialog and extracts into the current directory. After SETTINGS_MARKER_PRESENT the
// fields follow in this order:
//   title            string (empty: DEFAULT_TITLE)
//   Program Files    byte, not 0: a relative destination hangs below Program Files instead
//                    of the current directory
//   destination      string (empty: the current directory)
//   shortcut target  string, relative to the destination
//   start menu       option byte
//   desktop          option byte
//   Send To          option byte
//   program to run   string, relative to the destination
//   shortcut name    string (empty: the target's file name without its extension)
// A string is a count byte n followed by n UTF-16LE units, without terminator.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t SETTINGS_MARKER_NONE = 0;
inline constexpr uint8_t SETTINGS_MARKER_PRESENT = 1;

// The count byte limits every string to 255 units.
inline constexpr size_t SETTINGS_MAX_STRING_UNITS = 255;

// Option bytes: bit 1 makes the shortcut, bit 0 lets the user change that in the dialog.
// make's off, on, ask-on and ask-off are 0, OPTION_ON, OPTION_ON | OPTION_CHANGEABLE and
// OPTION_CHANGEABLE.
inline constexpr uint8_t OPTION_CHANGEABLE = 1;
inline constexpr uint8_t OPTION_ON = 2;

// Title used when the block carries none.
inline constexpr char16_t DEFAULT_TITLE[] = u"Zolt SFX";
