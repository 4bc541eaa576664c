// The extraction run: every member of the archive into the destination folder, all or
// nothing. The members are planned first (a walk of the headers and one listing of each
// folder they write into), then staged one after the other, then committed by renames; any
// failure, or an abort, undoes the whole run (core/install_transaction.h).
#include "core/extract.h"

#include "core/app.h"
#include "core/growing_array.h"
#include "core/install_transaction.h"
#include "core/member_decoder.h"
#include "core/member_kind.h"
#include "core/member_walk.h"
#include "core/output_paths.h"
#include "core/settings.h"
#include "core/test_pause.h"
#include "platform/characters.h"
#include "platform/platform.h"

namespace {

void showWarning(SfxApp& app, const WideString& text) { app.observer().showMessage(text.c_str(), MessageKind::warning); }

// One member as the stage needs it, taken from the planning walk so that no header is read
// twice.
struct PlannedMember {
  HeaderFields fields;
  int64_t time = 0;
  uint64_t dataOffset = 0;
  WideString storedPath;  // as the header has it: what the window and the shell are told
  WideString path;        // made safe: what is written
  MemberClass kind{MemberKind::unknownMethod, -1};
  uint32_t fileIndex = 0;
};

// The attributes a member's file gets: those of its header that Windows keeps on a file.
uint32_t fileAttributesOf(const HeaderFields& fields) {
  return fields.attribute & (platform::ATTRIBUTE_READONLY | platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_SYSTEM |
                             platform::ATTRIBUTE_ARCHIVE);
}

// The message for a failure of the transaction: what failed, named, and why.
WideString installFailureText(const RunTexts& texts, const InstallFailure& failure) {
  const char16_t* before = texts[failure.isFolder ? Text::folderBefore : Text::fileBefore];
  switch (failure.reason) {
    case InstallFailure::folderInTheWay: {
      WideString text(texts[Text::folderClashBefore]);
      text.append(failure.path);
      text.appendText(texts[Text::folderClashAfter]);
      return text;
    }
    case InstallFailure::fileInTheWay:
      return failureText(before, failure.path, texts[Text::cannotCreateAfter], 0, texts[Text::fileClash]);
    case InstallFailure::reservedName:
      return failureText(before, failure.path, texts[Text::cannotCreateAfter], 0, texts[Text::reservedName]);
    case InstallFailure::inUse: {
      WideString text(before);
      text.append(failure.path);
      text.appendText(texts[Text::inUseAfter]);
      return text;
    }
    case InstallFailure::none:
    case InstallFailure::systemError:
      break;
  }
  return failureText(before, failure.path, texts[Text::cannotCreateAfter], failure.error);
}

// The commit's question when another program holds a file: Retry or Cancel, in the dialog;
// never with /S or in zsfx, where the run is undone at once.
class AskToRetry final : public CommitRetry {
 public:
  explicit AskToRetry(SfxApp& app) : app_(app) {}
  bool retry(const InstallFailure& failure) override {
    return app_.observer().askRetry(installFailureText(app_.texts, failure).c_str());
  }

 private:
  SfxApp& app_;
};

// The folder every path of the run and of its journal is relative to, with a final separator:
// the full path the run writes through when the destination is too long to be the current
// directory, else the destination itself (the current directory when it has no name).
WideString destinationBase(const SfxApp& app) {
  WideString base(app.outputBase.isEmpty() ? app.destinationFolder : app.outputBase);
  if (base.isEmpty()) base = currentDirectoryPath();
  const uint32_t n = base.length();
  if (n != 0 && !isPathSeparator(*base.charAt(n - 1))) base.appendChar(u'\\');
  return base;
}

class InstallRun {
 public:
  explicit InstallRun(SfxApp& app)
      : app_(app), transaction_(destinationBase(app), app.payload.takenSuffixes, app.createdDestination) {}

  void run();

 private:
  bool plan();
  bool stage();
  bool stageFile(const PlannedMember& member);
  void fail(const WideString& text);
  void fail(const InstallFailure& failure) { fail(installFailureText(app_.texts, failure)); }
  void finishCommitted();
  void undo();

  SfxApp& app_;
  InstallTransaction transaction_;
  GrowingArray<PlannedMember> members_;
  WideString failure_;  // the first failure's message, shown once the run is undone
};

void InstallRun::fail(const WideString& text) {
  app_.errorFlag = 1;
  if (app_.keepGoing) {
    showWarning(app_, text);  // shown at once; the run goes on without the member
  } else if (!failure_.hasText()) {
    failure_ = text;
  }
}

// The walk before anything is written: each member's safe path and the state of its target.
bool InstallRun::plan() {
  LzhHeader header;
  bool planned = true;
  const WalkEnd end = forEachMember(app_, header, [&](const LzhHeader& member) {
    PlannedMember& entry = members_.add();
    entry.fields = member;
    entry.time = member.time;
    entry.dataOffset = member.dataOffset;
    entry.storedPath = member.path;
    entry.kind = classifyMember(member);
    entry.path = member.path;
    makeSafeMemberPath(entry.path);
    bool ok = true;
    if (entry.kind.kind == MemberKind::folder) {
      ok = transaction_.planFolder(entry.path);
    } else if (entry.kind.kind == MemberKind::file) {
      ok = transaction_.planFile(entry.path, fileAttributesOf(member), &entry.fileIndex);
    }
    if (!ok) {
      fail(transaction_.failure());
      planned = false;
    }
    return ok;
  });
  // A rejected header is a damaged archive, not its end. (A self-extracting file's archive
  // without its end mark is refused before the run; a plain one may come from an archiver
  // that wrote none.)
  if (end != WalkEnd::endOfArchive && end != WalkEnd::endOfFile && planned) {
    app_.errorFlag = 1;
    return false;
  }
  return planned;
}

bool InstallRun::stageFile(const PlannedMember& member) {
  std::unique_ptr<FileObject> output = transaction_.openStaged(member.fileIndex);
  if (output == nullptr) {
    fail(transaction_.failure());
    return false;
  }
  const DecodeResult result = decodeMember(app_.run, app_.archive, member.dataOffset, *output,
                                           member.fields.originalSize, member.fields.packedSize, member.kind.method);
  output.reset();  // closed before it is given its time, renamed or deleted
  if (app_.run.aborted()) return false;
  const WideString verdict = memberFailureText(app_, member.fields, member.path, result);
  if (verdict.hasText()) {
    fail(verdict);
    return false;
  }
  transaction_.finishStaged(member.fileIndex, member.time);
  return true;
}

bool InstallRun::stage() {
  uint32_t files = 0, staged = 0;
  for (const PlannedMember& member : members_) files += member.kind.kind == MemberKind::file;
  for (const PlannedMember& member : members_) {
    if (!app_.run.keepGoing()) return false;
    app_.observer().memberAnnounced(member.storedPath.c_str());
    if (member.kind.kind == MemberKind::file && !stageFile(member)) {
      if (app_.run.aborted() || !app_.keepGoing) return false;
      transaction_.drop(member.fileIndex);
    }
    if (member.kind.kind == MemberKind::file) pauseForTest(staged++, files, "staged-first", "staged-middle", "staged-last");
    app_.run.memberDone(member.fields.originalSize);
  }
  return !app_.run.aborted();
}

// Shell notifications, the log's lines and the old files' removal come only after the
// commit: before it, nothing of the new version is in place.
void InstallRun::finishCommitted() {
  for (const PlannedMember& member : members_) {
    // A skipped link made nothing to announce; a member dropped under --keep-going neither.
    if (member.kind.kind == MemberKind::link) continue;
    if (member.kind.kind == MemberKind::file && transaction_.dropped(member.fileIndex)) continue;
    if (member.kind.kind == MemberKind::file || member.kind.kind == MemberKind::folder) {
      app_.observer().memberExtracted(member.path.c_str());
    }
    notifyShellCreated(app_, member.storedPath);
  }
  if (!transaction_.removeBackups()) showWarning(app_, WideString(app_.texts[Text::backupsLeft]));
}

void InstallRun::undo() {
  // Windows cannot remove a folder that is a process's current directory: the run moves to
  // the folder that held everything it created.
  WideString created(app_.destinationFolder);
  parentFolder(created);
  WideString outside(created);
  for (uint32_t level = 0; level < app_.createdParents; ++level) parentFolder(outside);
  platform::setCurrentDirectory(outside.c_str());
  const bool undone = transaction_.undo();
  // The folders above the destination that the run created go too (the journal, inside the
  // destination, names nothing above it).
  for (uint32_t level = 0; undone && level < app_.createdParents && platform::removeFolder(created.c_str()); ++level) {
    parentFolder(created);
  }
  if (!undone) {
    const InstallFailure& undone = transaction_.failure();
    app_.errorFlag = 1;
    app_.undoFailed = true;
    WideString text(failure_.hasText() ? failure_ : WideString(u""));
    if (text.hasText() && !text.isEmpty()) text.appendChar(u'\n');
    text.append(failureText(app_.texts[Text::fileBefore], undone.path, app_.texts[Text::cannotRestoreAfter], undone.error));
    text.appendText(app_.texts[Text::runAgain]);
    showWarning(app_, text);
    return;
  }
  if (failure_.hasText()) {
    failure_.appendText(app_.texts[Text::nothingChanged]);
    showWarning(app_, failure_);
  }
}

void InstallRun::run() {
  bool done = plan();
  if (done && !transaction_.begin()) {
    fail(transaction_.failure());
    done = false;
  }
  done = done && stage() && app_.run.beginCommit();
  if (done) {
    AskToRetry retry(app_);
    if (!transaction_.commit(retry)) {
      fail(transaction_.failure());
      done = false;
    }
  }
  if (done) {
    finishCommitted();
  } else {
    undo();
  }
}

}  // namespace

WideString memberFailureText(SfxApp& app, const HeaderFields& header, const WideString& path, const DecodeResult& result) {
  Text after = Text::corruptedAfter;
  switch (result.status) {
    case DecodeStatus::writeFailed:
      return failureText(app.texts[Text::fileBefore], path, app.texts[Text::cannotWriteAfter], result.systemError);
    case DecodeStatus::damaged:
      break;
    case DecodeStatus::outOfMemory:
      // Only this member's buffers did not fit; the run fails here all the same, as after any
      // failed member, rather than the process ending without a word.
      after = Text::noMemoryAfter;
      break;
    case DecodeStatus::ok:
    case DecodeStatus::aborted:
      if (header.hasCrc == 0 || result.crc == header.crc) return WideString();
      break;
  }
  return fileFailureText(app.texts, path, after);
}

bool acceptDecodedMember(SfxApp& app, const LzhHeader& header, const WideString& path,
                         const DecodeResult& result) {
  const WideString text = memberFailureText(app, header, path, result);
  if (!text.hasText()) return true;
  app.errorFlag = 1;
  showWarning(app, text);
  return false;
}

WideString fileFailureText(const RunTexts& texts, const WideString& path, Text after) {
  WideString text(texts[Text::fileBefore]);
  text.append(path);
  text.appendText(texts[after]);
  return text;
}

void notifyShellCreated(SfxApp& app, const WideString& storedPath) {
  WideString item(app.destinationFolder);
  if (item.isEmpty()) item = currentDirectoryPath();
  item.ensureTrailingChar(u'\\');
  item.append(storedPath);
  item.replaceSeparators(u'\\');
  platform::shellNotifyCreated(item.c_str());
}

void extractionWorker(SfxApp* app) {
  app->run.begin(app->payload.totalBytes);
  {
    InstallRun install(*app);
    install.run();
  }
  app->observer().runEnded(app->run.aborted());
}

bool recoverDestination(SfxApp& app) {
  InstallFailure failure;
  switch (recoverInstall(destinationBase(app), failure)) {
    case RecoveryResult::none:
    case RecoveryResult::recovered:
      return true;
    case RecoveryResult::refused: {
      WideString text(app.texts[Text::folderBefore]);
      text.append(app.destinationFolder);
      text.appendText(app.texts[Text::journalRefusedAfter]);
      showWarning(app, text);
      return false;
    }
    case RecoveryResult::failed:
      break;
  }
  app.undoFailed = true;
  WideString text = failureText(app.texts[Text::fileBefore], failure.path, app.texts[Text::cannotRestoreAfter], failure.error);
  text.appendText(app.texts[Text::runAgain]);
  showWarning(app, text);
  return false;
}
