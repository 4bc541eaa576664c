// Where the SFX payload starts: right behind the stub's PE image.
#pragma once

#include <cstdint>

#include "core/read_context.h"

// The end of the image described by the file's DOS and PE headers: the largest end of a
// section's raw data. False when the file is not a PE image (no "MZ", no "PE\0\0", damaged
// headers).
bool findPayloadOffset(const ReadContext& file, uint64_t* offset);
