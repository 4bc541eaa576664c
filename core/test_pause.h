// Points where a test build stops a run so that a test can kill the process right there: in
// the stage, in the commit and its clean-up, and in a recovery. Only builds made with
// ZOLT_TEST_HOOKS (zsfx-testhooks, zoltsfx-stub-testhooks.exe) have them; in the shipped stub
// and zsfx these calls compile to nothing, and a test checks that the stub has none.
#pragma once

#include <cstdint>

#ifdef ZOLT_TEST_HOOKS
#include "platform/platform.h"
#endif

// Stops at point when the environment's ZOLT_PAUSE_AT names it.
inline void pauseForTest([[maybe_unused]] const char* point) {
#ifdef ZOLT_TEST_HOOKS
  platform::testPause(point);
#endif
}

// Stops at "<first>", "<middle>" or "<last>" for the i-th of n steps.
inline void pauseForTest([[maybe_unused]] uint32_t i, [[maybe_unused]] uint32_t n, [[maybe_unused]] const char* first,
                         [[maybe_unused]] const char* middle, [[maybe_unused]] const char* last) {
#ifdef ZOLT_TEST_HOOKS
  if (i == 0) platform::testPause(first);
  if (i == n / 2) platform::testPause(middle);
  if (i + 1 == n) platform::testPause(last);
#endif
}
