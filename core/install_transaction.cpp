#include "core/install_transaction.h"

#include <new>

#include "core/temporary_name.h"
#include "platform/platform.h"

namespace {

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

WideString joined(const WideString& base, const WideString& relative) {
  WideString path(base);
  path.append(relative);
  return path;
}

bool exists(const WideString& path) { return platform::itemAttributes(path.c_str()) != platform::INVALID_ATTRIBUTES; }

// Deletes a file the run owns. A read-only file (a member's attributes, or an old file moved
// aside) is deleted only after its attribute is cleared, as Windows demands.
bool deleteOwnFile(const WideString& path) {
  if (platform::deleteFile(path.c_str())) return true;
  const uint32_t error = platform::lastError();
  if (!exists(path)) return true;
  platform::setFileAttributes(path.c_str(), 0);
  if (platform::deleteFile(path.c_str())) return true;
  platform::setLastError(error);
  return false;
}

InstallFailure failed(InstallFailure::Reason reason, const WideString& path, bool isFolder, uint32_t error = 0) {
  InstallFailure failure;
  failure.reason = reason;
  failure.path = path;
  failure.isFolder = isFolder;
  failure.error = error;
  return failure;
}

InstallFailure systemFailure(const WideString& path, bool isFolder) {
  return failed(InstallFailure::systemError, path, isFolder, platform::lastError());
}

// The journal's own name, in the destination itself, compared as names are.
bool isReservedName(const WideString& path) {
  return TargetSurvey::keyOf(path).equals(TargetSurvey::keyOf(WideString(INSTALL_JOURNAL_NAME)).c_str());
}

// Undoes what the journal says the run did, in reverse, so that the folder holds what it held
// before. Every step looks at what is there first, so that an undo killed half-way can run
// again: for a replaced file, the backup's presence tells whether the old file still waits to
// go back.
InstallFailure applyUndo(const InstallJournal& journal, const WideString& base) {
  for (size_t i = journal.replaces.size(); i-- > 0;) {
    const JournalReplace& replace = journal.replaces[i];
    const WideString target = joined(base, replace.target);
    const WideString staged = joined(base, replace.staged);
    if (replace.backup.hasText()) {
      const WideString backup = joined(base, replace.backup);
      if (!exists(backup)) continue;  // never moved aside, or already back
      if (exists(target)) {
        // The new file stands in the target's place: back to its staged name, deleted below.
        if (exists(staged) || !platform::moveFile(target.c_str(), staged.c_str())) {
          return systemFailure(replace.target, false);
        }
      }
      if (!platform::moveFile(backup.c_str(), target.c_str())) return systemFailure(replace.target, false);
    } else if (!exists(staged) && exists(target)) {
      // A new target that did not exist before the run.
      if (!platform::moveFile(target.c_str(), staged.c_str())) return systemFailure(replace.target, false);
    }
  }
  for (size_t i = journal.removes.size(); i-- > 0;) {
    const JournalRemove& remove = journal.removes[i];
    const WideString path = joined(base, remove.path);
    const WideString backup = joined(base, remove.backup);
    if (exists(backup) && !exists(path) && !platform::moveFile(backup.c_str(), path.c_str())) {
      return systemFailure(remove.path, false);
    }
  }
  for (const WideString& file : journal.files) {
    const WideString path = joined(base, file);
    if (exists(path) && !deleteOwnFile(path)) return systemFailure(file, false);
  }
  // Deepest first; a folder that holds something the run did not put there stays.
  for (size_t i = journal.folders.size(); i-- > 0;) platform::removeFolder(joined(base, journal.folders[i]).c_str());
  return InstallFailure();
}

// After a finished commit: the old files, and what an earlier run could not delete.
bool deleteBackups(const InstallJournal& journal, const WideString& base) {
  bool all = true;
  const auto drop = [&](const WideString& relative) {
    const WideString path = joined(base, relative);
    if (exists(path) && !deleteOwnFile(path)) all = false;
  };
  for (const JournalReplace& replace : journal.replaces) {
    if (replace.backup.hasText()) drop(replace.backup);
  }
  for (const JournalRemove& remove : journal.removes) drop(remove.backup);
  return all;
}

}  // namespace

InstallTransaction::InstallTransaction(const WideString& base, uint32_t takenSuffixes, bool createdDestination)
    : base_(base), takenSuffixes_(takenSuffixes), createdDestination_(createdDestination), survey_(base) {}

WideString InstallTransaction::full(const WideString& relative) const { return joined(base_, relative); }

// The first name of the family that nothing in the folder has and no member ends with.
WideString InstallTransaction::freeName(const WideString& path, int family) {
  for (int i = 0; i < TEMPORARY_SUFFIX_COUNT; ++i) {
    if ((takenSuffixes_ >> (family * TEMPORARY_SUFFIX_COUNT + i)) & 1) continue;
    WideString name = suffixedName(path, family, i);
    if (survey_.stateOf(name).exists()) continue;
    survey_.note(name, platform::ATTRIBUTE_NORMAL);
    journalBytes_ += JournalWriter::entryBytes(name.length());
    return name;
  }
  return WideString();
}

InstallFailure InstallTransaction::planParents(const WideString& path) {
  const uint32_t n = path.length();
  for (uint32_t end = 1; end < n; ++end) {
    if (!isSeparator(*path.charAt(end))) continue;
    WideString folder(path);
    folder.resizeZeroed(end + 1);
    const TargetState state = survey_.stateOf(folder);
    if (state.isFolder()) continue;
    if (state.exists()) return failed(InstallFailure::fileInTheWay, folder, true);
    survey_.noteCreatedFolder(folder);
    journalBytes_ += JournalWriter::entryBytes(folder.length());
    folders_.push_back(static_cast<WideString&&>(folder));
  }
  return InstallFailure();
}

InstallFailure InstallTransaction::planFolder(const WideString& path) {
  if (InstallFailure failure = planParents(path)) return failure;
  WideString folder(path);
  const uint32_t n = folder.length();
  if (n > 0 && isSeparator(*folder.charAt(n - 1))) folder.resizeZeroed(n);
  if (folder.isEmpty()) return InstallFailure();
  if (isReservedName(folder)) return failed(InstallFailure::reservedName, folder, true);
  const TargetState state = survey_.stateOf(folder);
  if (state.isFolder()) return InstallFailure();
  if (state.exists()) return failed(InstallFailure::fileInTheWay, folder, true);
  survey_.noteCreatedFolder(folder);
  journalBytes_ += JournalWriter::entryBytes(folder.length());
  folders_.push_back(static_cast<WideString&&>(folder));
  return InstallFailure();
}

InstallFailure InstallTransaction::planFile(const WideString& path, uint32_t attributes, uint32_t* index) {
  if (isReservedName(path)) return failed(InstallFailure::reservedName, path, false);
  if (InstallFailure failure = planParents(path)) return failure;
  // A second member of the same name: the later one is what the folder gets.
  if (const uint32_t tag = survey_.tagOf(path); tag != 0) {
    *index = tag - 1;
    files_[*index].attributes = attributes;
    return InstallFailure();
  }
  const TargetState state = survey_.stateOf(path);
  if (state.isFolder()) return failed(InstallFailure::folderInTheWay, path, false);
  StagedFile file;
  file.path = path;
  file.attributes = attributes;
  if (state.exists()) {
    file.staged = freeName(path, SUFFIX_STAGED);
    file.backup = freeName(path, SUFFIX_BACKUP);
    if (!file.staged.hasText() || !file.backup.hasText()) {
      return failed(InstallFailure::systemError, path, false, platform::pathTooLongError());
    }
    journalBytes_ += JournalWriter::entryBytes(path.length());
  } else {
    // Nothing stands there: written under its own name, which an undo simply deletes.
    file.staged = path;
    survey_.note(path, platform::ATTRIBUTE_NORMAL);
  }
  journalBytes_ += JournalWriter::entryBytes(file.staged.length());
  files_.push_back(static_cast<StagedFile&&>(file));
  *index = static_cast<uint32_t>(files_.size() - 1);
  survey_.setTag(path, *index + 1);
  return InstallFailure();
}

InstallFailure InstallTransaction::begin() {
  const WideString journalName(INSTALL_JOURNAL_NAME);
  if (!writer_.create(full(journalName).c_str(), createdDestination_ ? JOURNAL_FLAG_CREATED_DESTINATION : 0)) {
    return systemFailure(journalName, false);
  }
  begun_ = true;
  journal_.flags = createdDestination_ ? JOURNAL_FLAG_CREATED_DESTINATION : 0;
  for (const WideString& folder : folders_) {
    writer_.addFolder(folder);
    journal_.folders.push_back(folder);
  }
  for (const StagedFile& file : files_) {
    writer_.addFile(file.staged);
    journal_.files.push_back(file.staged);
  }
  if (!writer_.seal()) return systemFailure(journalName, false);
  for (const WideString& folder : folders_) {
    // A folder that exists after all (a name the listing saw in another case) is used.
    if (!platform::createDirectory(full(folder).c_str()) && !platform::isAlreadyExistsError(platform::lastError())) {
      return systemFailure(folder, true);
    }
  }
  return InstallFailure();
}

std::unique_ptr<FileObject> InstallTransaction::openStaged(uint32_t index, InstallFailure& failure) {
  StagedFile& file = files_[index];
  std::unique_ptr<FileObject> output(new (std::nothrow) FileObject);
  if (output == nullptr) {
    failure = failed(InstallFailure::systemError, file.path, false, platform::lastError());
    return nullptr;
  }
  for (int attempt = 0;; ++attempt) {
    // The run's own staged file is written again by a later member of the same name; any
    // other name must be new, so that nothing the run did not make is ever written over.
    const uint32_t disposition = file.written ? platform::DISPOSITION_CREATE_ALWAYS : platform::DISPOSITION_CREATE_NEW;
    output->open(full(file.staged).c_str(), platform::GENERIC_WRITE_ACCESS, 0, disposition,
                 platform::ATTRIBUTE_NORMAL);
    if (output->isOpen()) break;
    const uint32_t error = platform::lastError();
    if (file.written || !platform::isAlreadyExistsError(error) || attempt > 0) {
      failure = failed(InstallFailure::systemError, file.path, false, error);
      return nullptr;
    }
    // Something stands there that the listing did not show (a name in another case): it is
    // an old file after all, kept until the commit like any other.
    survey_.note(file.staged, platform::ATTRIBUTE_NORMAL);
    if (!file.backup.hasText()) file.backup = freeName(file.path, SUFFIX_BACKUP);
    file.staged = freeName(file.path, SUFFIX_STAGED);
    if (!file.staged.hasText() || !file.backup.hasText()) {
      failure = failed(InstallFailure::systemError, file.path, false, platform::pathTooLongError());
      return nullptr;
    }
    writer_.addFile(file.staged);
    journal_.files.push_back(file.staged);
    if (!writer_.seal()) {
      failure = systemFailure(WideString(INSTALL_JOURNAL_NAME), false);
      return nullptr;
    }
  }
  file.written = true;
  return output;
}

void InstallTransaction::finishStaged(uint32_t index, int64_t unixTime) {
  const StagedFile& file = files_[index];
  const WideString path = full(file.staged);
  // A file whose time or attributes cannot be set is still a good file.
  platform::setFileTimes(path.c_str(), unixTime);
  if (file.attributes != 0) platform::setFileAttributes(path.c_str(), file.attributes);
}

void InstallTransaction::drop(uint32_t index) {
  StagedFile& file = files_[index];
  if (file.written) deleteOwnFile(full(file.staged));
  file.written = false;
  file.dropped = true;
}

InstallFailure InstallTransaction::commit(CommitRetry& retry) {
  const WideString journalName(INSTALL_JOURNAL_NAME);
  for (const StagedFile& file : files_) {
    if (file.dropped || !file.written || file.staged.equals(file.path.c_str())) continue;
    writer_.addReplace(file.path, file.staged, file.backup);
    journal_.replaces.push_back(JournalReplace{file.path, file.staged, file.backup});
  }
  if (!writer_.seal()) return systemFailure(journalName, false);
  for (const JournalReplace& replace : journal_.replaces) {
    const WideString target = full(replace.target);
    if (replace.backup.hasText()) {
      const WideString backup = full(replace.backup);
      // Windows renames a running program's file and a read-only one alike; only a file
      // held open without FILE_SHARE_DELETE cannot be moved.
      while (!platform::moveFile(target.c_str(), backup.c_str())) {
        const uint32_t error = platform::lastError();
        if (!platform::isSharingViolation(error)) return failed(InstallFailure::systemError, replace.target, false, error);
        if (!retry.retry(failed(InstallFailure::inUse, replace.target, false, error))) {
          return failed(InstallFailure::inUse, replace.target, false, error);
        }
      }
    }
    if (!platform::moveFile(full(replace.staged).c_str(), target.c_str())) return systemFailure(replace.target, false);
  }
  writer_.addCommitted();
  journal_.committed = true;
  if (!writer_.seal()) return systemFailure(journalName, false);
  return InstallFailure();
}

bool InstallTransaction::removeBackups() {
  const bool all = deleteBackups(journal_, base_);
  writer_.close();
  if (all) deleteOwnFile(full(WideString(INSTALL_JOURNAL_NAME)));
  return all;
}

InstallFailure InstallTransaction::undo() {
  writer_.close();
  if (!begun_) {
    if (createdDestination_) platform::removeFolder(base_.c_str());
    return InstallFailure();
  }
  InstallFailure failure = applyUndo(journal_, base_);
  if (failure) return failure;
  const WideString journalPath = full(WideString(INSTALL_JOURNAL_NAME));
  if (!deleteOwnFile(journalPath)) return systemFailure(WideString(INSTALL_JOURNAL_NAME), false);
  if (createdDestination_) platform::removeFolder(base_.c_str());
  return InstallFailure();
}

namespace {

// No path of the journal may pass through a link or reparse point: an attacker who can write
// into the folder could otherwise steer a recovery's renames and deletions elsewhere.
bool passesThroughLink(TargetSurvey& survey, const WideString& path) {
  const uint32_t n = path.length();
  for (uint32_t end = 1; end <= n; ++end) {
    if (end < n && !isSeparator(*path.charAt(end))) continue;
    WideString part(path);
    part.resizeZeroed(end + 1);
    const TargetState state = survey.stateOf(part);
    // The item itself may be a link (it is moved or deleted as one); its folders may not.
    if (end < n && state.exists() && (state.attributes & platform::ATTRIBUTE_REPARSE_POINT) != 0) return true;
  }
  return false;
}

bool anyPathThroughLink(const InstallJournal& journal, const WideString& base) {
  TargetSurvey survey(base);
  bool found = false;
  const auto check = [&](const WideString& path) {
    if (path.hasText() && passesThroughLink(survey, path)) found = true;
  };
  for (const WideString& folder : journal.folders) check(folder);
  for (const WideString& file : journal.files) check(file);
  for (const JournalReplace& replace : journal.replaces) {
    check(replace.target);
    check(replace.staged);
    check(replace.backup);
  }
  for (const JournalRemove& remove : journal.removes) {
    check(remove.path);
    check(remove.backup);
  }
  return found;
}

// A journal larger than this is no journal of ours (a run of a million members writes a few
// tens of MB).
constexpr int64_t kLargestJournal = int64_t{256} << 20;

}  // namespace

RecoveryResult recoverInstall(const WideString& base, InstallFailure& failure) {
  const WideString journalName(INSTALL_JOURNAL_NAME);
  const WideString journalPath = joined(base, journalName);
  const uint32_t attributes = platform::itemAttributes(journalPath.c_str());
  if (attributes == platform::INVALID_ATTRIBUTES) return RecoveryResult::none;
  failure = failed(InstallFailure::systemError, journalName, false);
  if ((attributes & (platform::ATTRIBUTE_DIRECTORY | platform::ATTRIBUTE_REPARSE_POINT)) != 0) {
    return RecoveryResult::refused;
  }
  FileObject file;
  file.open(journalPath.c_str(), platform::GENERIC_READ_ACCESS, platform::SHARE_READ,
            platform::DISPOSITION_OPEN_EXISTING, platform::ATTRIBUTE_NORMAL);
  const int64_t size = file.size();
  if (!file.isOpen() || size < 0 || size > kLargestJournal) {
    failure.error = platform::lastError();
    return RecoveryResult::refused;
  }
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (bytes == nullptr || file.read(static_cast<uint32_t>(size), bytes.get()) != static_cast<int32_t>(size)) {
    failure.error = platform::lastError();
    return RecoveryResult::refused;
  }
  file.close();
  InstallJournal journal;
  switch (parseJournal(bytes.get(), static_cast<size_t>(size), journal)) {
    case JournalRead::unfinished:
      // Killed before its first section was on the disk: the run had changed nothing.
      if (!deleteOwnFile(journalPath)) return RecoveryResult::failed;
      failure = InstallFailure();
      return RecoveryResult::recovered;
    case JournalRead::damaged:
    case JournalRead::unsafe:
      return RecoveryResult::refused;
    case JournalRead::ok:
      break;
  }
  if (anyPathThroughLink(journal, base)) return RecoveryResult::refused;
  if (journal.committed) {
    // The new version is in place; only the old files were still to go.
    deleteBackups(journal, base);
  } else if (InstallFailure undone = applyUndo(journal, base)) {
    failure = undone;
    return RecoveryResult::failed;
  }
  if (!deleteOwnFile(journalPath)) return RecoveryResult::failed;
  failure = InstallFailure();
  return RecoveryResult::recovered;
}
