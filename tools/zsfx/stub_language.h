// The names of the stub's language byte (core/stub_language.h) on zsfx's command line and in
// its output, and the byte read from a stub file.
#pragma once

#include <cstdint>
#include <string>

#include "core/stub_language.h"

class ReadContext;

// "ja" (0), "en" (1) or "auto" (2: Japanese when the user's UI language is Japanese, else
// English) to the byte; false for any other name.
bool parseStubLanguage(const std::string& name, uint8_t& value);
// The name --lang gives a byte, or "unknown (N)".
std::string stubLanguageName(uint8_t value);
// The language byte of the stub at the start of file; false when it cannot be read.
bool readStubLanguage(const ReadContext& file, uint8_t& value);
