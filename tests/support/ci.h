// Whether the tests run in CI, read as every script of the tree reads it: any non-empty CI.
// There a missing prerequisite (a tool, the Windows build) fails the test instead of
// skipping it.
#pragma once

#include <cstdlib>

inline bool runningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != 0;
}
