// The install journal: what a run is about to do to the destination folder, written there
// before it does it, so that a run killed at any moment can be undone (or finished) by the
// next one.
//
// Format (little-endian), file INSTALL_JOURNAL_NAME in the destination:
//   header   8-byte mark "ZSFXJRNL", u16 version (1), u16 flags (bit 0: the run created the
//            destination folder itself), u32 reserved (0)
//   entries  a kind byte, then the kind's paths; a path is a u16 count of UTF-16 units and
//            the units, relative to the destination, "/" between its parts
//     1 folder    a folder the run may create                                  (path)
//     2 file      a file the run may create: a staged or a new file            (path)
//     3 replace   at the commit: target moved aside to backup (none: the target
//                 did not exist), then staged moved to target       (target, staged, backup)
//     4 remove    at the commit: a file of the old version moved aside to
//                 backup, deleted once the commit is done                      (path, backup)
//     5 committed every rename of the commit is done: only backups are left
//     255 seal    u32 CRC-32 of every byte of the file before this entry
// The run appends in sections, each ended by a seal and flushed to the disk before the run
// goes on: the folders and files it may create before it creates any; the renames before
// the first; "committed" after the last. A reader trusts what lies before the last good
// seal only: a section cut short by a crash was never acted upon. A newer version adds kinds;
// this reader refuses any kind it does not know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file_object.h"
#include "core/wide_string.h"

// The journal's name in the destination folder. No member may take it: the run refuses an
// archive that names it, and zsfx make refuses to write one.
inline constexpr char16_t INSTALL_JOURNAL_NAME[] = u"zsfx-journal.dat";

inline constexpr uint16_t JOURNAL_FLAG_CREATED_DESTINATION = 1;

struct JournalReplace {
  WideString target;
  WideString staged;
  WideString backup;  // no text when the target did not exist
};

struct JournalRemove {
  WideString path;
  WideString backup;
};

// What a journal says, as far as its last good seal.
struct InstallJournal {
  uint16_t flags = 0;
  std::vector<WideString> folders;
  std::vector<WideString> files;
  std::vector<JournalReplace> replaces;
  std::vector<JournalRemove> removes;
  bool committed = false;
};

enum class JournalRead : uint8_t {
  ok,          // the journal up to its last good seal
  unfinished,  // no section was ever sealed: the run changed nothing yet
  damaged,     // a sealed section does not match its CRC, or an entry cannot be read
  unsafe,      // a path leaves the folder, or names a drive, a device or a climbing part
};

// Parses a journal's bytes. Every path must be one the name rules would leave as it is
// (relative, no "..", drive, device name or character Windows refuses) and not empty.
JournalRead parseJournal(const uint8_t* bytes, size_t size, InstallJournal& journal);

// Appends sections to a journal file and makes each durable before the run acts on it.
class JournalWriter {
 public:
  // Creates (replacing) the journal at path; false with the system's error.
  bool create(const char16_t* path, uint16_t flags);
  void addFolder(const WideString& path) { addPathEntry(1, path); }
  void addFile(const WideString& path) { addPathEntry(2, path); }
  void addReplace(const WideString& target, const WideString& staged, const WideString& backup);
  void addRemove(const WideString& path, const WideString& backup);
  void addCommitted() { pending_.push_back(5); }
  // Writes what was added since the last seal, then a seal, and flushes the file to the disk.
  bool seal();
  void close() { file_.close(); }
  // The bytes a journal with these entries takes, for the free-space count.
  static uint64_t entryBytes(uint32_t pathUnits) { return 1 + 2 + 2 * uint64_t{pathUnits}; }

 private:
  void addPathEntry(uint8_t kind, const WideString& path);
  void addPath(const WideString& path);

  FileObject file_;
  std::vector<uint8_t> pending_;
  uint32_t crc_ = 0;  // of everything written so far
};
