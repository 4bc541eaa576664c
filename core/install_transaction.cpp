#include "core/install_transaction.h"

#include <new>

#include "core/read_context.h"
#include "core/temporary_name.h"
#include "core/test_pause.h"
#include "platform/characters.h"
#include "platform/platform.h"

namespace {

WideString joined(const WideString& base, const WideString& relative) {
  WideString path(base);
  path.append(relative);
  return path;
}

bool exists(const WideString& path) { return platform::itemAttributes(path.c_str()) != platform::INVALID_ATTRIBUTES; }

// Deletes a file the run owns. A read-only file (a member's attributes, or an old file moved
// aside) is deleted only after its attribute is cleared, as Windows demands.
bool deleteOwnFile(const WideString& path) {
  if (platform::deleteFile(path.c_str()) || !exists(path)) return true;
  const uint32_t error = platform::lastError();
  platform::setFileAttributes(path.c_str(), 0);
  if (platform::deleteFile(path.c_str())) return true;
  platform::setLastError(error);
  return false;
}

// Records what failed; false, for the caller to return.
bool setFailure(InstallFailure& failure, uint8_t reason, const WideString& path, bool isFolder, uint32_t error) {
  failure.reason = static_cast<InstallFailure::Reason>(reason);
  failure.path = path;
  failure.isFolder = isFolder;
  failure.error = error;
  return false;
}

bool systemFailure(InstallFailure& failure, const WideString& path) {
  return setFailure(failure, InstallFailure::systemError, path, false, platform::lastError());
}

// Made where it is needed: a function-local static would register its destructor at exit.
WideString journalName() { return WideString(INSTALL_JOURNAL_NAME); }

// The folders above path, from the top: the i-th is path's first units up to (without) its
// i-th separator. False when there is no i-th.
bool parentFolder(const WideString& path, uint32_t i, WideString& folder) {
  const uint32_t n = path.length();
  for (uint32_t end = 1; end < n; ++end) {
    if (!isPathSeparator(*path.charAt(end)) || i-- > 0) continue;
    folder = path;
    folder.resizeZeroed(end + 1);
    return true;
  }
  return false;
}

// Undoes one entry of a journal whose commit did not finish; entries are undone last first.
// Every step looks at what is there, so that an undo killed half-way can run again: for a
// replaced file, the old file's presence under its backup name tells that it waits to go back.
bool undoEntry(const JournalEntry& entry, const WideString& base, InstallFailure& failure) {
  const WideString first = joined(base, entry.paths[0]);
  switch (entry.kind) {
    case JOURNAL_REPLACE: {
      const WideString staged = joined(base, entry.paths[1]);
      if (entry.paths[2].hasText()) {
        const WideString backup = joined(base, entry.paths[2]);
        if (!exists(backup)) break;  // never moved aside, or already back
        // The new file stands in the target's place: back to its staged name, deleted later.
        if (exists(first) && (exists(staged) || !platform::moveFile(first.c_str(), staged.c_str()))) {
          return systemFailure(failure, entry.paths[0]);
        }
        if (!platform::moveFile(backup.c_str(), first.c_str())) return systemFailure(failure, entry.paths[0]);
      } else if (!exists(staged) && exists(first) && !platform::moveFile(first.c_str(), staged.c_str())) {
        return systemFailure(failure, entry.paths[0]);  // a new target that did not exist before the run
      }
      break;
    }
    case JOURNAL_REMOVE: {
      const WideString backup = joined(base, entry.paths[1]);
      if (exists(backup) && !exists(first) && !platform::moveFile(backup.c_str(), first.c_str())) {
        return systemFailure(failure, entry.paths[0]);
      }
      break;
    }
    case JOURNAL_FILE:
      if (!deleteOwnFile(first)) return systemFailure(failure, entry.paths[0]);
      break;
    case JOURNAL_FOLDER:
      // A folder that holds something the run did not put there stays.
      platform::removeFolder(first.c_str());
      break;
    default:
      break;
  }
  return true;
}

// The offsets of a checked journal's entries, so that they can be walked last first; true
// when the commit it records had finished.
bool entryOffsets(const uint8_t* bytes, size_t trusted, GrowingArray<uint32_t>& offsets) {
  JournalEntries entries(bytes, trusted);
  JournalEntry entry;
  bool committed = false;
  for (size_t at = entries.position(); entries.next(entry); at = entries.position()) {
    offsets.add() = static_cast<uint32_t>(at);
    committed |= entry.kind == JOURNAL_COMMITTED;
  }
  return committed;
}

// Applies a checked journal: after a finished commit only the old files go (*allDeleted
// false when some could not); otherwise the whole run is undone, entries last first.
bool applyJournal(const uint8_t* bytes, size_t trusted, const WideString& base, InstallFailure& failure,
                  bool* allDeleted, bool recovering = false) {
  GrowingArray<uint32_t> offsets;
  const bool committed = entryOffsets(bytes, trusted, offsets);
  JournalEntries entries(bytes, trusted);
  JournalEntry entry;
  *allDeleted = true;
  for (uint32_t i = offsets.size(); i-- > 0;) {
    entries.seek(offsets[i]);
    entries.next(entry);
    if (committed) {
      const int backup = entry.kind == JOURNAL_REPLACE ? 2 : entry.kind == JOURNAL_REMOVE ? 1 : -1;
      if (backup >= 0 && entry.paths[backup].hasText()) {
        // An old file still in use goes at the next restart where the process may ask for
        // that (elevated), and in any case with the next run, which finds the journal.
        const WideString path = joined(base, entry.paths[backup]);
        if (!deleteOwnFile(path)) {
          platform::deleteAtRestart(path.c_str());
          *allDeleted = false;
        }
        pauseForTest("backups");
      }
    } else {
      if (!undoEntry(entry, base, failure)) return false;
      if (recovering) pauseForTest("recovering");
    }
  }
  return true;
}

}  // namespace

InstallTransaction::InstallTransaction(const WideString& base, uint32_t takenSuffixes, bool createdDestination)
    : base_(base), takenSuffixes_(takenSuffixes), createdDestination_(createdDestination), survey_(base) {}

WideString InstallTransaction::full(const WideString& relative) const { return joined(base_, relative); }

WideString InstallTransaction::nameOf(const PlannedItem& item, int family) const {
  const int8_t suffix = family == SUFFIX_STAGED ? item.staged : item.backup;
  if (suffix < 0) return family == SUFFIX_STAGED ? item.path : WideString(u"");
  return suffixedName(item.path, family, suffix);
}

// The first suffix of the family that nothing in the folder has and no member ends with.
int8_t InstallTransaction::freeSuffix(const WideString& path, int family) {
  for (int i = 0; i < TEMPORARY_SUFFIX_COUNT; ++i) {
    if ((takenSuffixes_ >> (family * TEMPORARY_SUFFIX_COUNT + i)) & 1) continue;
    const WideString name = suffixedName(path, family, i);
    if (survey_.stateOf(name).exists()) continue;
    survey_.note(name, platform::ATTRIBUTE_NORMAL);
    return static_cast<int8_t>(i);
  }
  return -1;
}

bool InstallTransaction::fail(uint8_t reason, const WideString& path, bool isFolder, uint32_t error) {
  return setFailure(failure_, reason, path, isFolder, error);
}

bool InstallTransaction::planNewFolder(const WideString& folder) {
  const TargetState state = survey_.stateOf(folder);
  if (state.isFolder()) return true;
  if (state.exists()) return fail(InstallFailure::fileInTheWay, folder, true, 0);
  survey_.noteCreatedFolder(folder);
  PlannedItem& item = items_.add();
  item.path = folder;
  item.isFolder = true;
  return true;
}

bool InstallTransaction::planParents(const WideString& path) {
  WideString folder;
  for (uint32_t i = 0; parentFolder(path, i, folder); ++i) {
    if (!planNewFolder(folder)) return false;
  }
  return true;
}

bool InstallTransaction::planFolder(const WideString& path) {
  if (!planParents(path)) return false;
  WideString folder(path);
  const uint32_t n = folder.length();
  if (n > 0 && isPathSeparator(*folder.charAt(n - 1))) folder.resizeZeroed(n);
  if (folder.isEmpty()) return true;
  if (TargetSurvey::keyOf(folder).equals(TargetSurvey::keyOf(journalName()).c_str())) {
    return fail(InstallFailure::reservedName, folder, true, 0);
  }
  return planNewFolder(folder);
}

bool InstallTransaction::planFile(const WideString& path, uint32_t attributes, uint32_t* index) {
  if (TargetSurvey::keyOf(path).equals(TargetSurvey::keyOf(journalName()).c_str())) {
    return fail(InstallFailure::reservedName, path, false, 0);
  }
  if (!planParents(path)) return false;
  // A second member of the same name: the later one is what the folder gets.
  if (const uint32_t tag = survey_.tagOf(path); tag != 0) {
    *index = tag - 1;
    items_[*index].attributes = static_cast<uint8_t>(attributes);
    return true;
  }
  const TargetState state = survey_.stateOf(path);
  if (state.isFolder()) return fail(InstallFailure::folderInTheWay, path, false, 0);
  PlannedItem& item = items_.add();
  item.path = path;
  item.attributes = static_cast<uint8_t>(attributes);
  if (state.exists()) {
    item.staged = freeSuffix(path, SUFFIX_STAGED);
    item.backup = freeSuffix(path, SUFFIX_BACKUP);
    if (item.staged < 0 || item.backup < 0) return fail(InstallFailure::systemError, path, false, platform::pathTooLongError());
  } else {
    // Nothing stands there: written under its own name, which an undo simply deletes.
    survey_.note(path, platform::ATTRIBUTE_NORMAL);
  }
  *index = items_.size() - 1;
  survey_.setTag(path, *index + 1);
  return true;
}

bool InstallTransaction::begin() {
  if (!journal_.create(full(journalName()).c_str(), createdDestination_ ? JOURNAL_FLAG_CREATED_DESTINATION : 0)) {
    return systemFailure(failure_, journalName());
  }
  begun_ = true;
  for (const PlannedItem& item : items_) {
    const WideString staged = nameOf(item, SUFFIX_STAGED);
    journal_.add(item.isFolder ? JOURNAL_FOLDER : JOURNAL_FILE, &staged);
  }
  if (!journal_.seal()) return systemFailure(failure_, journalName());
  for (const PlannedItem& item : items_) {
    // A folder that exists after all (a name the listing saw in another case) is used.
    if (item.isFolder && !platform::createDirectory(full(item.path).c_str()) &&
        !platform::isAlreadyExistsError(platform::lastError())) {
      return fail(InstallFailure::systemError, item.path, true, platform::lastError());
    }
  }
  return true;
}

std::unique_ptr<FileObject> InstallTransaction::openStaged(uint32_t index) {
  PlannedItem& item = items_[index];
  std::unique_ptr<FileObject> output(new FileObject);
  for (;;) {
    // The run's own staged file is written again by a later member of the same name; any
    // other name must be new, so that nothing the run did not make is ever written over.
    const uint32_t disposition = item.written ? platform::DISPOSITION_CREATE_ALWAYS : platform::DISPOSITION_CREATE_NEW;
    output->open(full(nameOf(item, SUFFIX_STAGED)).c_str(), platform::GENERIC_WRITE_ACCESS, 0, disposition,
                 platform::ATTRIBUTE_NORMAL);
    if (output->isOpen()) break;
    const uint32_t error = platform::lastError();
    if (item.written || !platform::isAlreadyExistsError(error) || item.staged >= 0) {
      fail(InstallFailure::systemError, item.path, false, error);
      return nullptr;
    }
    // Something stands there that the listing did not show (a name in another case): an
    // old file after all, kept until the commit like any other.
    survey_.note(item.path, platform::ATTRIBUTE_NORMAL);
    item.staged = freeSuffix(item.path, SUFFIX_STAGED);
    item.backup = freeSuffix(item.path, SUFFIX_BACKUP);
    if (item.staged < 0 || item.backup < 0) {
      fail(InstallFailure::systemError, item.path, false, platform::pathTooLongError());
      return nullptr;
    }
    const WideString staged = nameOf(item, SUFFIX_STAGED);
    journal_.add(JOURNAL_FILE, &staged);
    if (!journal_.seal()) {
      systemFailure(failure_, journalName());
      return nullptr;
    }
  }
  item.written = true;
  return output;
}

void InstallTransaction::finishStaged(uint32_t index, int64_t unixTime) {
  const PlannedItem& item = items_[index];
  const WideString path = full(nameOf(item, SUFFIX_STAGED));
  // A file whose time or attributes cannot be set is still a good file.
  platform::setFileTimes(path.c_str(), unixTime);
  // A new file has the archive attribute already; only the others cost a call.
  if ((item.attributes & ~platform::ATTRIBUTE_ARCHIVE) != 0) platform::setFileAttributes(path.c_str(), item.attributes);
}

void InstallTransaction::drop(uint32_t index) {
  PlannedItem& item = items_[index];
  if (item.written) deleteOwnFile(full(nameOf(item, SUFFIX_STAGED)));
  item.written = false;
  item.dropped = true;
}

bool InstallTransaction::commit(CommitRetry& retry) {
  uint32_t renames = 0;
  for (const PlannedItem& item : items_) {
    if (item.isFolder || item.dropped || !item.written || item.staged < 0) continue;
    const WideString staged = nameOf(item, SUFFIX_STAGED);
    const WideString backup = nameOf(item, SUFFIX_BACKUP);
    journal_.add(JOURNAL_REPLACE, &item.path, &staged, &backup);
    ++renames;
  }
  // A fresh install has nothing to rename: its files were written under their own names.
  pauseForTest("commit-before-flush");
  if (renames != 0 && !journal_.seal()) return systemFailure(failure_, journalName());
  pauseForTest("commit-after-flush");
  uint32_t renamed = 0;
  for (const PlannedItem& item : items_) {
    if (item.isFolder || item.dropped || !item.written || item.staged < 0) continue;
    const WideString target = full(item.path);
    if (item.backup >= 0) {
      const WideString backup = full(nameOf(item, SUFFIX_BACKUP));
      // Windows renames a running program's file and a read-only one alike; only a file
      // held open without FILE_SHARE_DELETE cannot be moved.
      while (!platform::moveFile(target.c_str(), backup.c_str())) {
        const uint32_t error = platform::lastError();
        const bool inUse = platform::isSharingViolation(error);
        fail(inUse ? InstallFailure::inUse : InstallFailure::systemError, item.path, false, error);
        if (!inUse || !retry.retry(failure_)) return false;
      }
    }
    if (!platform::moveFile(full(nameOf(item, SUFFIX_STAGED)).c_str(), target.c_str())) {
      return systemFailure(failure_, item.path);
    }
    pauseForTest(renamed++, renames, "renamed-first", "renamed-middle", "renamed-last");
  }
  // Not flushed: a process killed now leaves it in the system's cache, which the next run
  // reads; after a power cut without it, the next run puts the old files back instead, and
  // the folder is whole either way.
  journal_.add(JOURNAL_COMMITTED);
  if (!journal_.seal(false)) return systemFailure(failure_, journalName());
  return true;
}

bool InstallTransaction::removeBackups() {
  journal_.close();
  bool all = true;
  applyJournal(journal_.bytes(), journal_.size(), base_, failure_, &all);
  if (all) deleteOwnFile(full(journalName()));
  return all;
}

bool InstallTransaction::undo() {
  journal_.close();
  if (begun_) {
    bool unused = true;
    if (!applyJournal(journal_.bytes(), journal_.size(), base_, failure_, &unused)) return false;
    if (!deleteOwnFile(full(journalName()))) return systemFailure(failure_, journalName());
  }
  if (createdDestination_) platform::removeFolder(base_.c_str());
  return true;
}

namespace {

// No path of a journal found on disk may pass through a link or reparse point: whoever can
// write into the folder could otherwise steer a recovery's renames and deletions elsewhere.
// The item itself may be a link: it is moved or deleted as one, never entered.
bool passesThroughLink(const uint8_t* bytes, size_t trusted, const WideString& base) {
  TargetSurvey survey(base);
  JournalEntries entries(bytes, trusted);
  JournalEntry entry;
  WideString folder;
  while (entries.next(entry)) {
    for (const WideString& path : entry.paths) {
      for (uint32_t i = 0; parentFolder(path, i, folder); ++i) {
        const TargetState state = survey.stateOf(folder);
        if (state.exists() && (state.attributes & platform::ATTRIBUTE_REPARSE_POINT) != 0) return true;
      }
    }
  }
  return false;
}

// A journal larger than this is no journal of ours (a run of a million members writes a few
// tens of MB).
constexpr int64_t kLargestJournal = int64_t{256} << 20;

}  // namespace

RecoveryResult recoverInstall(const WideString& base, InstallFailure& failure) {
  const WideString journalPath = joined(base, journalName());
  const uint32_t attributes = platform::itemAttributes(journalPath.c_str());
  if (attributes == platform::INVALID_ATTRIBUTES) return RecoveryResult::none;
  setFailure(failure, InstallFailure::systemError, journalName(), false, 0);
  if ((attributes & (platform::ATTRIBUTE_DIRECTORY | platform::ATTRIBUTE_REPARSE_POINT)) != 0) {
    return RecoveryResult::refused;
  }
  // Read through the same context as the archive, whole, then closed: the recovery renames
  // and deletes in its folder, and Windows would refuse to delete an open journal.
  std::unique_ptr<uint8_t[]> bytes;
  int64_t size = -1;
  {
    ReadContext file;
    if (file.openFile(journalPath.c_str())) size = file.size();
    if (size < 0 || size > kLargestJournal) return RecoveryResult::refused;
    bytes.reset(new uint8_t[size + 1]);
    if (file.readAt(0, bytes.get(), static_cast<size_t>(size)) != size) return RecoveryResult::refused;
  }
  size_t trusted = 0;
  const JournalRead read = checkJournal(bytes.get(), static_cast<size_t>(size), &trusted);
  if (read == JournalRead::damaged || read == JournalRead::unsafe) return RecoveryResult::refused;
  // A journal never sealed: the run was killed before it changed anything.
  if (read == JournalRead::ok) {
    if (passesThroughLink(bytes.get(), trusted, base)) return RecoveryResult::refused;
    bool allDeleted = true;
    if (!applyJournal(bytes.get(), trusted, base, failure, &allDeleted, true)) return RecoveryResult::failed;
  }
  if (!deleteOwnFile(journalPath)) return RecoveryResult::failed;
  failure = InstallFailure();
  return RecoveryResult::recovered;
}
