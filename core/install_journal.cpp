#include "core/install_journal.h"

#include <cstring>

#include "core/crc32.h"
#include "core/lzh_format.h"
#include "core/output_paths.h"

namespace {

constexpr uint8_t kMark[8] = {'Z', 'S', 'F', 'X', 'J', 'R', 'N', 'L'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;

enum Kind : uint8_t { kFolder = 1, kFile = 2, kReplace = 3, kRemove = 4, kCommitted = 5, kSeal = 255 };

// Reads entries from the journal's bytes; any read past the end marks the entry cut short.
class EntryReader {
 public:
  EntryReader(const uint8_t* bytes, size_t size, size_t at) : bytes_(bytes), size_(size), at_(at) {}
  size_t position() const { return at_; }
  bool cut() const { return cut_; }
  uint8_t byte() {
    if (at_ + 1 > size_) return cutShort();
    return bytes_[at_++];
  }
  uint32_t u32() {
    if (at_ + 4 > size_) return cutShort();
    const uint32_t value = le32(bytes_ + at_);
    at_ += 4;
    return value;
  }
  // A path; allowEmpty for the backup of a replace whose target did not exist.
  WideString path(bool allowEmpty, bool& safe) {
    WideString text;
    if (at_ + 2 > size_) {
      cutShort();
      return text;
    }
    const uint32_t units = le16(bytes_ + at_);
    at_ += 2;
    if (at_ + 2 * size_t{units} > size_) {
      cutShort();
      return text;
    }
    char16_t* buffer = new char16_t[units + 1];
    for (uint32_t i = 0; i < units; ++i) buffer[i] = le16(bytes_ + at_ + 2 * i);
    buffer[units] = 0;
    at_ += 2 * size_t{units};
    text.adopt(buffer);
    if (units == 0) {
      if (!allowEmpty) safe = false;
      text.clear();
      return text;
    }
    if (!isSafeRelativePath(text)) safe = false;
    return text;
  }

 private:
  uint8_t cutShort() {
    cut_ = true;
    at_ = size_;
    return 0;
  }
  // The name rules leave such a path as it is: relative, below the folder, nothing Windows
  // would read as a device, a drive or a stream. A NUL inside it would hide the rest.
  static bool isSafeRelativePath(const WideString& path) {
    const uint32_t n = path.length();
    for (uint32_t i = 0; i < n; ++i) {
      if (*path.charAt(i) == 0) return false;
    }
    const char16_t last = *path.charAt(n - 1);
    if (last == u'/' || last == u'\\') return false;
    WideString safe(path);
    makeSafeMemberPath(safe);
    return safe.equals(path.c_str());
  }

  const uint8_t* bytes_;
  size_t size_;
  size_t at_;
  bool cut_ = false;
};

void putU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

JournalRead parseJournal(const uint8_t* bytes, size_t size, InstallJournal& journal) {
  journal = InstallJournal();
  if (size < kHeaderSize) return JournalRead::unfinished;
  if (std::memcmp(bytes, kMark, sizeof kMark) != 0 || le16(bytes + 8) != kVersion) return JournalRead::damaged;
  const uint16_t flags = le16(bytes + 10);
  // Entries are taken into a scratch journal and kept only when their section's seal holds.
  InstallJournal pending;
  pending.flags = flags;
  bool sealed = false;
  bool safe = true;
  EntryReader in(bytes, size, kHeaderSize);
  while (in.position() < size) {
    const size_t entryStart = in.position();
    const uint8_t kind = in.byte();
    switch (kind) {
      case kFolder:
        pending.folders.push_back(in.path(false, safe));
        break;
      case kFile:
        pending.files.push_back(in.path(false, safe));
        break;
      case kReplace: {
        JournalReplace replace;
        replace.target = in.path(false, safe);
        replace.staged = in.path(false, safe);
        replace.backup = in.path(true, safe);
        pending.replaces.push_back(static_cast<JournalReplace&&>(replace));
        break;
      }
      case kRemove: {
        JournalRemove remove;
        remove.path = in.path(false, safe);
        remove.backup = in.path(false, safe);
        pending.removes.push_back(static_cast<JournalRemove&&>(remove));
        break;
      }
      case kCommitted:
        pending.committed = true;
        break;
      case kSeal: {
        const uint32_t stored = in.u32();
        if (in.cut()) break;
        if (crc32Update(0, bytes, entryStart) != stored) {
          // The first section is written and flushed before anything else happens: a bad
          // seal there is damage. Later, it is the torn end of an append never acted upon.
          return sealed ? JournalRead::ok : JournalRead::damaged;
        }
        if (!safe) return JournalRead::unsafe;
        journal = pending;
        sealed = true;
        break;
      }
      default:
        // An unknown kind before the first seal, or anything unreadable after it: what
        // follows the last good seal is a torn append.
        if (!sealed) return JournalRead::damaged;
        return JournalRead::ok;
    }
    if (in.cut()) break;
  }
  return sealed ? JournalRead::ok : JournalRead::unfinished;
}

bool JournalWriter::create(const char16_t* path, uint16_t flags) {
  file_.open(path, platform::GENERIC_WRITE_ACCESS, 0, platform::DISPOSITION_CREATE_ALWAYS, platform::ATTRIBUTE_NORMAL);
  if (!file_.isOpen()) return false;
  pending_.assign(kMark, kMark + sizeof kMark);
  putU16(pending_, kVersion);
  putU16(pending_, flags);
  pending_.insert(pending_.end(), 4, 0);
  crc_ = 0;
  return true;
}

void JournalWriter::addPath(const WideString& path) {
  const uint32_t units = path.length();
  putU16(pending_, units);
  for (uint32_t i = 0; i < units; ++i) putU16(pending_, *path.charAt(i));
}

void JournalWriter::addPathEntry(uint8_t kind, const WideString& path) {
  pending_.push_back(kind);
  addPath(path);
}

void JournalWriter::addReplace(const WideString& target, const WideString& staged, const WideString& backup) {
  pending_.push_back(kReplace);
  addPath(target);
  addPath(staged);
  addPath(backup);
}

void JournalWriter::addRemove(const WideString& path, const WideString& backup) {
  pending_.push_back(kRemove);
  addPath(path);
  addPath(backup);
}

bool JournalWriter::seal() {
  crc_ = crc32Update(crc_, pending_.data(), pending_.size());
  const uint32_t crc = crc_;
  pending_.push_back(kSeal);
  for (int shift = 0; shift < 32; shift += 8) pending_.push_back(static_cast<uint8_t>(crc >> shift));
  crc_ = crc32Update(crc_, pending_.data() + pending_.size() - 5, 5);
  const bool written = file_.write(pending_.data(), static_cast<uint32_t>(pending_.size())) &&
                       platform::flushFile(file_.handle());
  pending_.clear();
  return written;
}
