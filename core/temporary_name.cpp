#include "core/temporary_name.h"

#include "platform/characters.h"

namespace {

constexpr const char16_t* kSuffixes[] = {u".zsfx-part", u".zsfx-old"};

}  // namespace

WideString suffixedName(const WideString& target, int family, int i) {
  WideString name(target);
  name.appendText(kSuffixes[family]);
  if (i > 0) name.appendChar(static_cast<char16_t>(u'0' + i));
  return name;
}

uint32_t suffixesEndingPath(const WideString& path) {
  uint32_t taken = 0;
  const WideString empty(u"");
  for (int family = SUFFIX_STAGED; family <= SUFFIX_BACKUP; ++family) {
    for (int i = 0; i < TEMPORARY_SUFFIX_COUNT; ++i) {
      const WideString end = suffixedName(empty, family, i);
      const uint32_t n = end.length();
      if (path.length() < n) continue;
      const char16_t* tail = path.c_str() + (path.length() - n);
      bool same = true;
      for (uint32_t k = 0; k < n && same; ++k) same = asciiUpper(tail[k]) == asciiUpper(end.c_str()[k]);
      if (same) taken |= 1u << (family * TEMPORARY_SUFFIX_COUNT + i);
    }
  }
  return taken;
}
