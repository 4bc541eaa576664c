// How decoding a member ended. Every way out of decode/ is one of these values: nothing in
// it ends the process or throws.
#pragma once

#include <cstdint>

enum class DecodeStatus : uint8_t {
  ok,           // all bytes produced; judge them by the CRC
  damaged,      // the packed data cannot be valid (or ended early): the member is corrupted
  writeFailed,  // writing the output failed; systemError holds the platform's code
  aborted,      // the sink asked to stop (the run was aborted)
  outOfMemory,  // the input buffer, the window or the codec could not be allocated
};

struct DecodeResult {
  uint16_t crc = 0;  // CRC-16 of the bytes written
  DecodeStatus status = DecodeStatus::ok;
  uint32_t systemError = 0;
};

inline DecodeResult damagedResult() { return {0, DecodeStatus::damaged, 0}; }
inline DecodeResult outOfMemoryResult() { return {0, DecodeStatus::outOfMemory, 0}; }
