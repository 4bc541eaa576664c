// The character tests of paths and switches, one definition for the engine, the platform
// layer, the stub and zsfx.
#pragma once

// Windows takes both "\" and "/" between the parts of a path; so do the archive's names.
constexpr bool isPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// ASCII letters only, for names that are ASCII by definition (device names, switches, our
// own suffixes): a locale's or Windows' wider case mapping would make them match more.
constexpr char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }
