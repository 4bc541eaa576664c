// The extraction run: every member of the archive into the destination folder, all or
// nothing (core/install_transaction.h).
#pragma once

#include "core/lzh_header.h"
#include "core/run_texts.h"
#include "core/wide_string.h"
#include "decode/decode_status.h"

struct SfxApp;

// The worker thread's body, after surveyPayload has filled app->payload and the destination
// is the current directory. Plans, stages and commits every member; a failure or an abort
// undoes the whole run and shows one message that names what failed and says that nothing
// was changed. Sets app->errorFlag when the run failed (app->undoFailed too when the undo
// could not put everything back) and ends with the observer's runEnded(aborted).
void extractionWorker(SfxApp* app);

// Before anything else of a run into app.destinationFolder: a journal left there by a run
// that was killed is undone (or its clean-up finished). False, after a message, when the
// journal cannot be trusted or an item cannot be put back (app.undoFailed): the run must not
// go on.
bool recoverDestination(SfxApp& app);

// The failure text of a member that the decoder ran to its end without an abort: a write
// error, damaged packed data, memory that could not be had or a CRC that differs from the
// header's; no text when it is good.
WideString memberFailureText(SfxApp& app, const HeaderFields& header, const WideString& path, const DecodeResult& result);
// memberFailureText, shown (and app.errorFlag set) when there is one: zsfx test judges with it.
bool acceptDecodedMember(SfxApp& app, const LzhHeader& header, const WideString& path,
                         const DecodeResult& result);
void notifyShellCreated(SfxApp& app, const WideString& storedPath);

// A file member's failure that has no system reason to go with it, "ファイル %s<after>" in
// texts' language ("ファイル %s が壊れています。" for Text::corruptedAfter), built for a path
// of any length.
WideString fileFailureText(const RunTexts& texts, const WideString& path, Text after);
