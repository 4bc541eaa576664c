#include "tools/zsfx/pack_progress_line.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/zsfx/text.h"

namespace {

// "0:42" or "1:02:03".
std::string durationText(uint64_t seconds) {
  char text[32];
  if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60), static_cast<unsigned>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  }
  return text;
}

}  // namespace

PackProgressLine::PackProgressLine(bool shown) : shown_(shown), start_(Clock::now()), lastDrawn_(start_) {}

// The line goes when the work ends, so that what follows starts on a clean line.
PackProgressLine::~PackProgressLine() {
  if (drawnLength_ > 0) printErr("\r" + std::string(drawnLength_, ' ') + "\r");
}

void PackProgressLine::bytesRead(uint64_t done, uint64_t total) {
  if (!shown_) return;
  // The first line waits one interval too, so that the rate is measured over some time and a
  // small folder, packed at once, draws nothing.
  const Clock::time_point now = Clock::now();
  if (now - lastDrawn_ < kInterval) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double perSecond = done / seconds;
  const uint64_t left = total > done && perSecond > 0 ? static_cast<uint64_t>((total - done) / perSecond + 0.5) : 0;
  char text[128];
  std::snprintf(text, sizeof text, "packing: %.1f of %.1f MB, %.1f MB/s, %s left", done / 1e6, total / 1e6,
                perSecond / 1e6, durationText(left).c_str());
  // Spaces, not an escape sequence, cover what is left of a longer line before: every
  // console understands them, also one without virtual-terminal processing.
  std::string line = std::string("\r") + text;
  const size_t length = line.size() - 1;
  if (length < drawnLength_) line.append(drawnLength_ - length, ' ');
  drawnLength_ = std::max(drawnLength_, length);
  printErr(line);
}
