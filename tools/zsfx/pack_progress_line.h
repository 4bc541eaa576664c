// The progress line of make and pack on a terminal: how much of the files has been read,
// how fast, and how long the rest will take, redrawn in place on stderr.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "pack/pack.h"

class PackProgressLine : public PackProgress {
 public:
  // Draws nothing unless shown (stderr is a terminal and --quiet was not given).
  explicit PackProgressLine(bool shown);
  ~PackProgressLine();
  PackProgressLine(const PackProgressLine&) = delete;
  PackProgressLine& operator=(const PackProgressLine&) = delete;

  void bytesRead(uint64_t done, uint64_t total) override;

 private:
  using Clock = std::chrono::steady_clock;
  // At most ten lines a second: more would cost the terminal more than it tells the user.
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

  bool shown_;
  size_t drawnLength_ = 0;  // of the longest line drawn, which the next ones cover
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
};
