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

#include "core/file_object.h"
#include "core/growing_array.h"
#include "core/wide_string.h"

// The journal's name in the destination folder. No member may take it: the run refuses an
// archive that names it, and zsfx make refuses to write one.
inline constexpr char16_t INSTALL_JOURNAL_NAME[] = u"zsfx-journal.dat";

inline constexpr uint16_t JOURNAL_FLAG_CREATED_DESTINATION = 1;

enum JournalKind : uint8_t {
  JOURNAL_FOLDER = 1,
  JOURNAL_FILE = 2,
  JOURNAL_REPLACE = 3,
  JOURNAL_REMOVE = 4,
  JOURNAL_COMMITTED = 5,
  JOURNAL_SEAL = 255,
};

// One entry: its kind and up to three paths (no text where a kind has fewer, or for the
// missing backup of a replace).
struct JournalEntry {
  uint8_t kind = 0;
  WideString paths[3];
};

enum class JournalRead : uint8_t {
  ok,          // good up to *trusted
  unfinished,  // no section was ever sealed: the run changed nothing yet
  damaged,     // the first sealed section does not match its CRC, or an entry cannot be read
  unsafe,      // a path leaves the folder, or names a drive, a device or a climbing part
};

// Checks a journal's bytes: *trusted is where its last good seal ends. Every path before it
// must be one the name rules would leave as it is (relative, no "..", drive, device name or
// character Windows refuses) and not empty.
JournalRead checkJournal(const uint8_t* bytes, size_t size, size_t* trusted);
// The flags of a checked journal's header.
uint16_t journalFlags(const uint8_t* bytes);

// The entries of a checked journal, one after the other; seals are passed over.
class JournalEntries {
 public:
  JournalEntries(const uint8_t* bytes, size_t trusted);
  // The entry at offset (one of those next() went through): for walking backwards.
  bool next(JournalEntry& entry);
  size_t position() const { return at_; }
  void seek(size_t offset) { at_ = offset; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_;
};

// The journal a run writes: kept whole in memory (the run undoes itself from it, exactly as
// the next run would from the file), and appended to the file section by section.
class JournalWriter {
 public:
  // Creates (replacing) the journal at path; false with the system's error.
  bool create(const char16_t* path, uint16_t flags);
  void add(uint8_t kind, const WideString* a = nullptr, const WideString* b = nullptr, const WideString* c = nullptr);
  // Writes what was added since the last seal, then a seal, and (unless told not to) flushes
  // the file to the disk.
  bool seal(bool flush = true);
  void close() { file_.close(); }
  const uint8_t* bytes() const { return bytes_.begin(); }
  size_t size() const { return bytes_.size(); }

 private:
  void put(const void* data, uint32_t count);
  void putPath(const WideString& path);

  FileObject file_;
  GrowingArray<uint8_t> bytes_;
  uint32_t written_ = 0;  // bytes already in the file
};
