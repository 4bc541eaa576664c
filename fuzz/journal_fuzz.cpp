// checkJournal and the entry walk on arbitrary bytes, as a recovery meets a journal found in a
// folder that others may write to: never reads past the bytes, trusts nothing beyond the last
// good seal, and every path of a trusted journal is one the name rules leave as it is.
#include <cstdlib>

#include "core/install_journal.h"
#include "core/output_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t trusted = 0;
  const JournalRead read = checkJournal(data, size, &trusted);
  if (read != JournalRead::ok) {
    if (trusted > size) std::abort();
    return 0;
  }
  if (trusted > size || trusted < 16) std::abort();
  JournalEntries entries(data, trusted);
  JournalEntry entry;
  while (entries.next(entry)) {
    if (entries.position() > trusted) std::abort();
    for (const WideString& path : entry.paths) {
      if (!path.hasText()) continue;
      WideString safe(path);
      makeSafeMemberPath(safe);
      if (!safe.equals(path.c_str())) std::abort();
    }
  }
  return 0;
}
