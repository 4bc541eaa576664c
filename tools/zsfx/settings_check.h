// zsfx make checks the settings it writes against the archive it wraps: a program to run or a
// shortcut target that names no file of the archive, or a destination Windows cannot create,
// would fail on every user's machine, after everything was installed.
#pragma once

#include <string>
#include <vector>

#include "core/app.h"
#include "pack/pack.h"

// The stored path of every member that the stub writes as a file. Walks app's archive from
// its start and leaves it there.
std::vector<std::u16string> fileMembersOf(SfxApp& app);

// Checks settings against the stored paths of the file members:
// - --run and --shortcut-target must each name one of them, as Windows finds a file below the
//   destination folder: "/" and "\" alike, letters without regard to case, and the member's
//   name as the name rules write it (makeSafeMemberPath). The stub puts the destination folder
//   in front and expands nothing, so an absolute path or one that starts with "%" is refused
//   with that reason; so is a program followed by parameters, which the setting cannot hold.
//   Refused: EXIT_MEMBER_FAILED.
// - --dest must hold no character that Windows refuses in a path. Refused: EXIT_USAGE.
// - An empty --dest is valid but gets a warning: the file extracts where it is started.
// Every refusal is said; with force each becomes a warning and the result is EXIT_OK. Nothing
// is checked for a file without settings.
int checkSettings(const SettingsBlockSpec& settings, const std::vector<std::u16string>& fileMembers, bool force);
