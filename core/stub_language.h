// The language of the stub's texts: one byte of the stub image that zsfx make writes into
// its copy of the stub and the stub reads from its own mapped headers. It is no field of the
// settings block, so the block keeps its format, and a file made for Japanese (the default)
// is byte for byte the file made before there was a choice.
#pragma once

#include <cstdint>

// File offset of the language byte: the first of the DOS header's reserved words after the
// "LHA's SFX " mark (offsets 36..45) that the build stamps. The linker leaves these words
// zero and Windows ignores them.
inline constexpr uint64_t STUB_LANGUAGE_OFFSET = 46;

// Its values. Any other value is a stub that make did not write: its texts stay Japanese.
inline constexpr uint8_t STUB_LANGUAGE_JAPANESE = 0;
inline constexpr uint8_t STUB_LANGUAGE_ENGLISH = 1;
// Japanese where the user's Windows display language is Japanese, English elsewhere.
inline constexpr uint8_t STUB_LANGUAGE_AUTO = 2;
// What the build leaves there.
inline constexpr uint8_t STUB_LANGUAGE_AS_BUILT = STUB_LANGUAGE_JAPANESE;
