// Entering the destination folder: the one step of the stub's dialog OK, of its /S start and
// of zsfx extract -C that creates something before the first member.
#pragma once

struct SfxApp;

// Makes app.destinationFolder the process's current directory, creating it with its missing
// parents first if need be. A folder that can be created but is too long to be the current
// directory is written into through full paths instead: app.outputBase is then the folder
// with a final separator (otherwise empty). False when the folder can neither be created nor
// entered; platform::lastError() then gives the reason.
bool enterDestination(SfxApp& app);
