/*
 * Copies usedBytes into a new block of newCapacity bytes and frees the old one.
 */
#include "core/growing_array.h"

#include <cstring>

void* growBlock(void* old, uint32_t usedBytes, uint32_t newCapacity) {
  void* block = ::operator new(newCapacity);
  if (usedBytes != 0) std::memcpy(block, old, usedBytes);
  ::operator delete(old);
  return block;
}
