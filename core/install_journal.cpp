#include "core/install_journal.h"

#include <cstring>

#include "core/crc32.h"
#include "core/lzh_format.h"
#include "core/output_paths.h"

namespace {

constexpr uint8_t kMark[8] = {'Z', 'S', 'F', 'X', 'J', 'R', 'N', 'L'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;

// How many paths an entry of a kind carries; -1 for a kind this reader does not know.
int pathCount(uint8_t kind) {
  switch (kind) {
    case JOURNAL_FOLDER:
    case JOURNAL_FILE:
      return 1;
    case JOURNAL_REPLACE:
      return 3;
    case JOURNAL_REMOVE:
      return 2;
    case JOURNAL_COMMITTED:
    case JOURNAL_SEAL:
      return 0;
    default:
      return -1;
  }
}

// The name rules leave such a path as it is: relative, below the folder, nothing Windows
// would read as a device, a drive or a stream, no NUL that would hide the rest of it.
bool isSafeRelativePath(const WideString& path) {
  const uint32_t n = path.length();
  if (n == 0) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (*path.charAt(i) == 0) return false;
  }
  const char16_t last = *path.charAt(n - 1);
  if (last == u'/' || last == u'\\') return false;
  WideString safe(path);
  makeSafeMemberPath(safe);
  return safe.equals(path.c_str());
}

}  // namespace

JournalEntries::JournalEntries(const uint8_t* bytes, size_t trusted)
    : bytes_(bytes), size_(trusted), at_(kHeaderSize) {}

bool JournalEntries::next(JournalEntry& entry) {
  for (;;) {
    if (at_ >= size_) return false;
    entry.kind = bytes_[at_++];
    const int paths = pathCount(entry.kind);
    if (entry.kind == JOURNAL_SEAL) {
      at_ += 4;
      continue;
    }
    for (int i = 0; i < 3; ++i) entry.paths[i].clear();
    for (int i = 0; i < paths; ++i) {
      if (at_ + 2 > size_) return false;
      const uint32_t units = le16(bytes_ + at_);
      at_ += 2;
      if (at_ + 2 * size_t{units} > size_) return false;
      char16_t* text = new char16_t[units + 1];
      for (uint32_t k = 0; k < units; ++k) text[k] = le16(bytes_ + at_ + 2 * k);
      text[units] = 0;
      at_ += 2 * size_t{units};
      if (units != 0) entry.paths[i].adopt(text);
      else delete[] text;
    }
    return paths >= 0;
  }
}

uint16_t journalFlags(const uint8_t* bytes) { return le16(bytes + 10); }

JournalRead checkJournal(const uint8_t* bytes, size_t size, size_t* trusted) {
  *trusted = 0;
  if (size < kHeaderSize) return JournalRead::unfinished;
  if (std::memcmp(bytes, kMark, sizeof kMark) != 0 || le16(bytes + 8) != kVersion) return JournalRead::damaged;
  bool safe = true;
  size_t at = kHeaderSize;
  while (at < size) {
    const size_t start = at;
    const uint8_t kind = bytes[at++];
    const int paths = pathCount(kind);
    // An unknown kind before the first seal is damage; after it, the torn end of an append.
    if (paths < 0) break;
    if (kind == JOURNAL_SEAL) {
      if (at + 4 > size) break;
      if (crc32Update(0, bytes, start) != le32(bytes + at)) {
        // The first section is written and flushed before anything else happens: a bad seal
        // there is damage. Later, it ends an append that was never acted upon.
        if (*trusted == 0) return JournalRead::damaged;
        break;
      }
      if (!safe) return JournalRead::unsafe;
      at += 4;
      *trusted = at;
      continue;
    }
    JournalEntries reader(bytes, size);
    reader.seek(start);
    JournalEntry entry;
    if (!reader.next(entry)) break;
    for (int i = 0; i < paths; ++i) {
      // Only the backup of a replace may be missing: the target did not exist.
      const bool optional = kind == JOURNAL_REPLACE && i == 2;
      if (!(optional && !entry.paths[i].hasText()) && !isSafeRelativePath(entry.paths[i])) safe = false;
    }
    at = reader.position();
  }
  if (*trusted == 0) return at < size ? JournalRead::damaged : JournalRead::unfinished;
  return JournalRead::ok;
}

bool JournalWriter::create(const char16_t* path, uint16_t flags) {
  file_.open(path, platform::GENERIC_WRITE_ACCESS, 0, platform::DISPOSITION_CREATE_ALWAYS, platform::ATTRIBUTE_NORMAL);
  if (!file_.isOpen()) return false;
  put(kMark, sizeof kMark);
  const uint8_t header[8] = {kVersion, 0, static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8), 0, 0, 0, 0};
  put(header, sizeof header);
  return true;
}

void JournalWriter::put(const void* data, uint32_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < count; ++i) bytes_.add() = bytes[i];
}

void JournalWriter::putPath(const WideString& path) {
  const uint32_t units = path.length();
  const uint8_t count[2] = {static_cast<uint8_t>(units), static_cast<uint8_t>(units >> 8)};
  put(count, 2);
  for (uint32_t i = 0; i < units; ++i) {
    const char16_t unit = *path.charAt(i);
    const uint8_t pair[2] = {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)};
    put(pair, 2);
  }
}

void JournalWriter::add(uint8_t kind, const WideString* a, const WideString* b, const WideString* c) {
  put(&kind, 1);
  for (const WideString* path : {a, b, c}) {
    if (path != nullptr) putPath(*path);
  }
}

bool JournalWriter::seal(bool flush) {
  const uint32_t crc = crc32Update(0, bytes_.begin(), bytes_.size());
  const uint8_t seal[5] = {JOURNAL_SEAL, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                           static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
  put(seal, sizeof seal);
  const bool written = file_.write(bytes_.begin() + written_, bytes_.size() - written_) &&
                       (!flush || platform::flushFile(file_.handle()));
  written_ = bytes_.size();
  return written;
}
