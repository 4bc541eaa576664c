// Room for the run, checked before anything is written: a full disk found half-way through
// an install leaves both a broken installation and a full disk.
#pragma once

#include <cstdint>

#include "core/run_texts.h"
#include "core/wide_string.h"

struct SfxApp;

struct SpaceNeed {
  uint64_t needed = 0;     // bytes the run takes on the destination's volume
  uint64_t available = 0;  // bytes free to the caller there
  bool known = false;      // false when the system could not tell the free space
  bool enough() const { return !known || needed <= available; }
};

// What a run takes on the disk, counted as the file system allocates it: every file member
// in whole clusters and 1 KiB more for its entry, a cluster for every folder, and the
// journal. Nothing is subtracted for the files a run replaces: the old files stay until the
// commit, and moving them aside takes no space.
class SpaceCount {
 public:
  static constexpr uint32_t kDefaultCluster = 4096;  // when the system cannot tell
  static constexpr uint32_t kPerFileBytes = 1024;
  explicit SpaceCount(uint32_t cluster) : cluster_(cluster == 0 ? kDefaultCluster : cluster) {}
  // A file member of size bytes whose path has pathUnits units: its data, and its entries
  // in the journal (the file, and the target, staged and backup names of its commit).
  void addFile(uint64_t size, uint32_t pathUnits) {
    ++files_;
    bytes_ += clusters(size) + kPerFileBytes;
    journalBytes_ += 4 * (3 + 2 * uint64_t{pathUnits} + 24);
  }
  void addFolder(uint32_t pathUnits) {
    bytes_ += cluster_;
    journalBytes_ += 3 + 2 * uint64_t{pathUnits};
  }
  uint64_t needed() const { return bytes_ + clusters(journalBytes_); }

 private:
  uint64_t clusters(uint64_t bytes) const { return (bytes + cluster_ - 1) / cluster_ * cluster_; }
  uint32_t cluster_;
  uint64_t files_ = 0;
  uint64_t bytes_ = 0;
  uint64_t journalBytes_ = 64;  // header and seals
};

// The space a run of app's archive takes (SpaceCount, with the cluster size of the
// destination's volume), and the space free on the volume of destination, or of its nearest
// existing parent when it does not exist yet. Walks app's archive from its start and leaves
// it there.
SpaceNeed measureSpaceNeed(SfxApp& app, const WideString& destination);

// "ディスクの空き容量が足りません。..." (in texts' language) with both figures in MB.
WideString diskSpaceText(const RunTexts& texts, const SpaceNeed& need);
