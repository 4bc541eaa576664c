/*
 * Implements ReadContext's two sources. A memory buffer is copied from directly, clamped to its
 * size. A file is read through the platform layer at absolute offsets, in pieces, with no shared
 * file position. close resets every field, so openFile and useMemory always start from nothing.
 */
#include "core/read_context.h"

#include <cstring>

void ReadContext::close() {
  if (platform::isOpen(file_)) platform::closeFile(file_);
  file_ = platform::kNullHandle;
  inMemory_ = false;
  memory_ = nullptr;
  memorySize_ = 0;
}

bool ReadContext::openFile(const char16_t* path) {
  close();
  file_ = platform::openFile(path, platform::GENERIC_READ_ACCESS, platform::SHARE_READ,
                             platform::DISPOSITION_OPEN_EXISTING, platform::ATTRIBUTE_NORMAL);
  return platform::isOpen(file_);
}

int64_t ReadContext::readAt(uint64_t offset, void* buffer, size_t count) const {
  if (inMemory_) {
    if (offset >= memorySize_) return 0;
    // n is the smaller of count and the bytes left; e.g. size 10, offset 8, count 5 copies 2.
    const size_t n = count < memorySize_ - offset ? count : memorySize_ - static_cast<size_t>(offset);
    if (n != 0) std::memcpy(buffer, memory_ + offset, n);
    return static_cast<int64_t>(n);
  }
  // The system reads at most 2^31 - 1 bytes a call: a larger count is served in pieces.
  auto* bytes = static_cast<uint8_t*>(buffer);
  // A closed file fails in readFileAt.
  size_t done = 0;
  while (done < count) {
    const size_t left = count - done;
    // Pieces are capped at 2^30 bytes, below the system's limit; e.g. a 3 GiB request takes three
    // pieces.
    const uint32_t piece = left < (size_t{1} << 30) ? static_cast<uint32_t>(left) : uint32_t{1} << 30;
    const int32_t got = platform::readFileAt(file_, offset + done, bytes + done, piece);
    // A failing piece discards what earlier pieces read.
    if (got < 0) return -1;
    done += static_cast<size_t>(got);
    if (static_cast<uint32_t>(got) < piece) break;  // the end of the file
  }
  return static_cast<int64_t>(done);
}

int64_t ReadContext::size() const {
  if (inMemory_) return static_cast<int64_t>(memorySize_);
  uint64_t bytes = 0;
  if (!platform::isOpen(file_) || !platform::fileSize(file_, &bytes)) return -1;
  return static_cast<int64_t>(bytes);
}
