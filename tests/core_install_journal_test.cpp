// The install journal as the next run finds it: untrusted bytes in a folder that others may
// write to. A damaged or hostile journal is refused and nothing is touched; a torn append is
// ignored; a good one is undone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/install_journal.h"
#include "core/install_transaction.h"
#include "support/lzh_test_archive.h"

namespace fs = std::filesystem;
using namespace lzhtest;

namespace {

WideString wide(const std::u16string& text) { return WideString(text.c_str()); }

// Writes a journal of entries (kind and paths) into folder, sealed after each section (a
// kind of 0 in the list marks a seal), and returns its bytes.
struct Entry {
  uint8_t kind;
  std::vector<std::u16string> paths;
};
Bytes writeJournal(const fs::path& folder, const std::vector<Entry>& entries) {
  JournalWriter writer;
  const fs::path file = folder / "zsfx-journal.dat";
  EXPECT_TRUE(writer.create(file.u16string().c_str(), 0));
  for (const Entry& entry : entries) {
    if (entry.kind == 0) {
      EXPECT_TRUE(writer.seal());
      continue;
    }
    std::vector<WideString> paths;
    for (const auto& path : entry.paths) paths.push_back(wide(path));
    writer.add(entry.kind, paths.size() > 0 ? &paths[0] : nullptr, paths.size() > 1 ? &paths[1] : nullptr,
               paths.size() > 2 ? &paths[2] : nullptr);
  }
  writer.close();
  return readFileBytes(file);
}

TEST(InstallJournal, CheckTrustsUpToTheLastGoodSealAndRefusesWhatItMustNot) {
  ScratchFolder scratch;
  const Entry seal{0, {}};
  const struct {
    const char* what;
    std::vector<Entry> entries;
    int cut;  // bytes cut from the end; -1: flip a byte of the first section instead
    JournalRead expected;
    bool trustsAll;
  } cases[] = {
      {"two sealed sections", {{JOURNAL_FOLDER, {u"d"}}, {JOURNAL_FILE, {u"d/x.txt"}}, seal,
                               {JOURNAL_REPLACE, {u"a.txt", u"a.txt.zsfx-part", u""}}, seal}, 0, JournalRead::ok, true},
      {"a torn append after a seal", {{JOURNAL_FILE, {u"x.txt"}}, seal, {JOURNAL_COMMITTED, {}}, seal}, 2,
       JournalRead::ok, false},
      {"never sealed", {{JOURNAL_FILE, {u"x.txt"}}}, 0, JournalRead::unfinished, false},
      {"a first section that fails its CRC", {{JOURNAL_FILE, {u"x.txt"}}, seal}, -1, JournalRead::damaged, false},
      {"a kind this reader does not know", {{77, {}}, seal}, 0, JournalRead::damaged, false},
      {"a climbing path", {{JOURNAL_FILE, {u"../outside.txt"}}, seal}, 0, JournalRead::unsafe, false},
      {"a climbing part in the middle", {{JOURNAL_FILE, {u"a\\..\\..\\b.txt"}}, seal}, 0, JournalRead::unsafe, false},
      {"an absolute path", {{JOURNAL_FILE, {u"/etc/passwd"}}, seal}, 0, JournalRead::unsafe, false},
      {"a drive", {{JOURNAL_REMOVE, {u"C:x.txt", u"x.old"}}, seal}, 0, JournalRead::unsafe, false},
      {"a device name", {{JOURNAL_FOLDER, {u"NUL"}}, seal}, 0, JournalRead::unsafe, false},
      {"an empty target", {{JOURNAL_REPLACE, {u"", u"s", u""}}, seal}, 0, JournalRead::unsafe, false},
      {"a hostile path in a later section", {{JOURNAL_FILE, {u"x.txt"}}, seal, {JOURNAL_FILE, {u"../y"}}, seal}, 0,
       JournalRead::unsafe, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = writeJournal(scratch.path(), c.entries);
    if (c.cut > 0) bytes.resize(bytes.size() - static_cast<size_t>(c.cut));
    if (c.cut < 0) bytes[17] ^= 0x40;
    size_t trusted = 0;
    EXPECT_EQ(checkJournal(bytes.data(), bytes.size(), &trusted), c.expected);
    if (c.expected == JournalRead::ok) {
      EXPECT_EQ(trusted == bytes.size(), c.trustsAll);
      EXPECT_GT(trusted, 16u);
    }
  }
}

// A journal with a good CRC that names a path outside the folder, or a path through a link
// that leads outside it, is refused: nothing inside or outside is touched, and the journal
// stays for a person to look at.
TEST(InstallJournal, RecoveryRefusesAHostileJournalAndTouchesNothing) {
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "app", outside = scratch.path() / "outside";
  fs::create_directories(folder);
  fs::create_directories(outside);
  writeFileBytes(outside / "bystander.txt", bytesOf("not yours"));
  writeFileBytes(folder / "kept.txt", bytesOf("mine"));
  fs::create_directory_symlink(outside, folder / "link");
  const struct {
    const char* what;
    Entry entry;
  } cases[] = {
      {"a climbing path", {JOURNAL_FILE, {u"../outside/bystander.txt"}}},
      {"a path through a link", {JOURNAL_FILE, {u"link/bystander.txt"}}},
      {"a rename through a link", {JOURNAL_REPLACE, {u"kept.txt", u"link/bystander.txt", u"kept.txt.zsfx-old"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes journal = writeJournal(folder, {c.entry, {0, {}}});
    InstallFailure failure;
    WideString base(folder.u16string().c_str());
    base.appendChar(u'/');
    EXPECT_EQ(recoverInstall(base, failure), RecoveryResult::refused);
    EXPECT_EQ(readFileBytes(outside / "bystander.txt"), bytesOf("not yours"));
    EXPECT_EQ(readFileBytes(folder / "kept.txt"), bytesOf("mine"));
    EXPECT_EQ(readFileBytes(folder / "zsfx-journal.dat"), journal);
  }
}

}  // namespace
