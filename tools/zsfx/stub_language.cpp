/*
 * Maps the stub's language byte to and from its --lang name through the single table kLanguages,
 * so parsing and naming cannot drift apart, and reads that byte from a stub file at
 * STUB_LANGUAGE_OFFSET.
 */
#include "tools/zsfx/stub_language.h"

#include "core/read_context.h"

namespace {

struct LanguageName {
  const char* name;
  uint8_t value;
};

constexpr LanguageName kLanguages[] = {
    {"ja", STUB_LANGUAGE_JAPANESE}, {"en", STUB_LANGUAGE_ENGLISH}, {"auto", STUB_LANGUAGE_AUTO}};

}  // namespace

bool parseStubLanguage(const std::string& name, uint8_t& value) {
  for (const LanguageName& language : kLanguages) {
    if (name == language.name) {
      value = language.value;
      return true;
    }
  }
  return false;
}

std::string stubLanguageName(uint8_t value) {
  for (const LanguageName& language : kLanguages) {
    if (value == language.value) return language.name;
  }
  // A byte outside the table, such as 7, gives "unknown (7)".
  return "unknown (" + std::to_string(value) + ")";
}

bool readStubLanguage(const ReadContext& file, uint8_t& value) {
  return file.readAt(STUB_LANGUAGE_OFFSET, &value, 1) == 1;
}
