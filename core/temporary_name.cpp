/*
 * Builds the staged and backup names beside a target and finds which of them a member path already
 * ends with; both functions index kSuffixes by SuffixFamily, so each set bit names exactly what
 * suffixedName would build.
 */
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
  const char16_t* text = path.c_str();
  for (int family = SUFFIX_STAGED; family <= SUFFIX_BACKUP; ++family) {
    // The suffix's number is its last unit, when that is a digit from 1 to 9.
    uint32_t end = path.length();
    int i = 0;
    // For "x.zsfx-old3", i becomes 3 and end drops before the digit, so ".zsfx-old" matches and
    // bit 13 is set.
    if (end > 0 && text[end - 1] >= u'1' && text[end - 1] <= u'9') i = text[--end] - u'0';
    const char16_t* suffix = kSuffixes[family];
    const uint32_t n = wideLength(suffix);
    bool same = end >= n;
    for (uint32_t k = 0; k < n && same; ++k) same = asciiUpper(text[end - n + k]) == asciiUpper(suffix[k]);
    if (same) taken |= 1u << (family * TEMPORARY_SUFFIX_COUNT + i);
  }
  return taken;
}
