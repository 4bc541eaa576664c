// An install is all or nothing. Every file member is first staged: written and verified
// under a temporary name beside its target, or under its own name where nothing stands yet,
// while the old installation stays whole and usable. Only when every member has passed does
// the commit move each old file aside (a rename in its own folder) and the staged file into
// its place: no data is copied. Any failure before the commit has ended undoes the whole run:
// staged files go, old files come back, the folders the run created are removed. The journal
// (core/install_journal.h) is written before each step, so that the next run can finish the
// undo, or the clean-up, of a run that was killed.
#pragma once

#include <cstdint>
#include <memory>

#include "core/file_object.h"
#include "core/growing_array.h"
#include "core/install_journal.h"
#include "core/target_survey.h"
#include "core/wide_string.h"

// What failed, for the message: the item (relative to the destination, or the journal) and
// the system's error code, or a reason of the transaction's own.
struct InstallFailure {
  enum Reason : uint8_t {
    none,
    systemError,     // error holds the code
    folderInTheWay,  // a folder stands where a file must go
    fileInTheWay,    // a file stands where a folder must go
    reservedName,    // the archive names the journal or the install record
    inUse,           // the file is held open by another program (sharing violation)
  };
  Reason reason = none;
  bool isFolder = false;
  WideString path;
  uint32_t error = 0;
  explicit operator bool() const { return reason != none; }
};

// One item of the plan: a folder the run creates, or a file it stages. The staged and old
// names are the path with a suffix (core/temporary_name.h), kept as the suffix's number.
struct PlannedItem {
  WideString path;        // relative to the destination
  int8_t staged = -1;     // the staged name's suffix; -1: written under its own name
  int8_t backup = -1;     // the old file's suffix at the commit; -1: nothing stood there
  uint8_t attributes = 0; // the new file's (READONLY, HIDDEN, SYSTEM, ARCHIVE)
  bool isFolder = false;
  bool written = false;   // staged at least once (a later member of the same name rewrites it)
  bool dropped = false;   // failed under --keep-going: left out of the commit
};

// Asked when a rename of the commit fails because another program holds the file: true to
// try again, false to undo the run.
class CommitRetry {
 public:
  virtual bool retry(const InstallFailure& failure) = 0;

 protected:
  ~CommitRetry() = default;
};

class InstallTransaction {
 public:
  // base: the destination with a final separator; takenSuffixes: the suffixes that some
  // member's path ends with (suffixesEndingPath), which are never used.
  InstallTransaction(const WideString& base, uint32_t takenSuffixes, bool createdDestination);
  InstallTransaction(const InstallTransaction&) = delete;
  InstallTransaction& operator=(const InstallTransaction&) = delete;

  // Each step returns false (or null) on failure; failure() then says what failed.
  // --- planning: nothing is written ---
  // A directory entry, and the folders above it.
  bool planFolder(const WideString& path);
  // A file member; *index names its item (members of one name share it: the later one is
  // what the folder gets, as when they are written one after the other).
  bool planFile(const WideString& path, uint32_t attributes, uint32_t* index);

  // --- stage ---
  // Writes the journal's first section (every folder and file the run may create), flushes
  // it, then creates the folders.
  bool begin();
  // Opens the staged file of index for writing, creating it; null when it cannot be.
  std::unique_ptr<FileObject> openStaged(uint32_t index);
  // Sets the time (by name) and the attributes of a staged file once it is whole and verified.
  void finishStaged(uint32_t index, int64_t unixTime);
  // --keep-going: the member failed; its staged file goes and its target stays as it was.
  void drop(uint32_t index);
  bool dropped(uint32_t index) const { return items_[index].dropped; }

  // --- commit ---
  // The renames, after the journal has them; then "committed". On failure the commit stops
  // where it is, and the caller undoes the run.
  bool commit(CommitRetry& retry);
  // After a commit: the old files and the journal go. False when some old file could not be
  // deleted (in use): the journal stays, and the next run deletes it.
  bool removeBackups();

  // --- undo ---
  // Undoes the run from its journal, as the next run would; the caller has left the
  // destination (Windows cannot remove a current directory). On failure the journal stays
  // and failure names the item.
  bool undo();

  // What failed, after a step returned false (or null).
  const InstallFailure& failure() const { return failure_; }

 private:
  WideString full(const WideString& relative) const;
  WideString nameOf(const PlannedItem& item, int family) const;
  int8_t freeSuffix(const WideString& path, int family);
  bool planParents(const WideString& path);
  bool planNewFolder(const WideString& folder);
  bool fail(uint8_t reason, const WideString& path, bool isFolder, uint32_t error);

  WideString base_;
  uint32_t takenSuffixes_;
  bool createdDestination_;
  bool begun_ = false;
  TargetSurvey survey_;
  GrowingArray<PlannedItem> items_;
  JournalWriter journal_;
  InstallFailure failure_;
};

// What the next run found and did with a journal left in the destination.
enum class RecoveryResult : uint8_t {
  none,        // no journal: a clean folder
  recovered,   // an unfinished run undone, or a finished one's leftovers removed
  refused,     // the journal is damaged or names a path it must not; nothing was touched
  failed,      // an item could not be put back; the journal stays (failure names it)
};

// Looks for a journal in the destination (base with a final separator) before anything else
// of a run; undoes an unfinished commit or cleans up after a finished one. The journal is
// untrusted: only paths below the folder, none through a link or reparse point.
RecoveryResult recoverInstall(const WideString& base, InstallFailure& failure);
