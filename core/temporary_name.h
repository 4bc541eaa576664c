// The names a run gives its own files beside a member's target: the staged file, written and
// verified before it takes the target's place ("<target>.zsfx-part"), and the old file, moved
// aside at the commit and deleted after it ("<target>.zsfx-old"). Each family has ten names,
// the plain suffix and the suffix followed by 1 to 9, so that a name already taken in the
// folder, or one that some member of the archive ends with, is passed over.
#pragma once

#include <cstdint>

#include "core/wide_string.h"

inline constexpr int TEMPORARY_SUFFIX_COUNT = 10;
enum SuffixFamily : int { SUFFIX_STAGED = 0, SUFFIX_BACKUP = 1 };

// Bit family * 10 + i is set when path (a member's path made safe) ends with suffix i of that
// family, compared without regard to ASCII case as Windows compares names: such a suffix is
// not used in that run, so no file of the run can land on a member.
uint32_t suffixesEndingPath(const WideString& path);

// target with suffix i of family.
WideString suffixedName(const WideString& target, int family, int i);
