/*
 * Tests the reader of the settings block that a self-extracting file carries behind its stub:
 * readSettings takes an open ReadContext and a start offset, fills an SfxSettings and reports
 * through its last argument the offset where the archive begins. Block builds the byte layout by
 * hand, while the last test builds blocks with encodeSettingsBlock instead, so writer and reader
 * are checked against each other. The SettingsBlock fixture puts each block behind one stub byte
 * and before a 0xAB sentinel, so nextByte can show that the reader stopped exactly at the block's
 * end. Expected destinations are worked out from the process's current directory.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "pack/pack.h"
#include "platform/platform.h"
#include "support/lzh_test_archive.h"

using namespace lzhtest;

namespace {

// One length byte counting UTF-16 units, then each unit low byte first; the length keeps only its
// low 8 bits, so the tests stay at 255 units or fewer.
void putString(Bytes& out, const std::u16string& s) {
  out.push_back(static_cast<uint8_t>(s.size()));
  for (char16_t c : s) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

// The field order the tests write: marker 1, title, Program Files base byte, destination, shortcut
// target, the start menu, desktop and send-to option bytes, program to run, shortcut name. With
// every string empty that is 1 marker + 5 length bytes + 4 single bytes = 10 bytes.
struct Block {
  std::u16string title, destination, target, program, name;
  uint8_t programFilesBase = 0, startMenu = 0, desktop = 0, sendTo = 0;

  Bytes bytes() const {
    // The leading 1 marks a full block; marker 0 stands for a block of defaults only.
    Bytes out{1};
    putString(out, title);
    out.push_back(programFilesBase);
    putString(out, destination);
    putString(out, target);
    out.push_back(startMenu);
    out.push_back(desktop);
    out.push_back(sendTo);
    putString(out, program);
    putString(out, name);
    return out;
  }
};

class SettingsBlock : public ::testing::Test {
 protected:
  // Reads block, which stands behind one byte of the stub, as in a self-extracting file, and
  // is followed by a marker byte 0xAB that must be the next byte afterwards.
  bool read(const Bytes& block) {
    // The 0xCD byte stands for the stub, which is why readSettings is given offset 1.
    Bytes file{0xCD};
    file.insert(file.end(), block.begin(), block.end());
    file.push_back(0xAB);
    archive = openBytes(scratch, "payload", file);
    // On success end holds the offset just past the block, which nextByte reads from.
    return readSettings(*archive, 1, settings, &end);
  }
  uint8_t nextByte() {
    uint8_t b = 0;
    // A read of exactly 1 byte shows end lies inside the file, at the sentinel rather than past
    // it.
    EXPECT_EQ(archive->readAt(end, &b, 1), 1);
    return b;
  }
  // Defaulted and relative destinations resolve against this directory.
  std::u16string cwd() { return currentDirectoryPath().c_str(); }

  ScratchFolder scratch;
  std::unique_ptr<ReadContext> archive;
  SfxSettings settings;
  uint64_t end = 0;
};

}  // namespace

// Marker 0 gives no text at all for the shortcut and program fields, unlike the empty but present
// texts a full block gives.
TEST_F(SettingsBlock, MarkerZeroIsOneByteOfDefaults) {
  ASSERT_TRUE(read({0}));
  EXPECT_EQ(nextByte(), 0xAB);
  EXPECT_EQ(settings.complete, 0);
  EXPECT_TRUE(settings.title.equals(u"Zolt SFX"));
  EXPECT_EQ(std::u16string(settings.destination.c_str()), cwd());
  EXPECT_FALSE(settings.shortcutTarget.hasText());
  EXPECT_FALSE(settings.programToRun.hasText());
  EXPECT_FALSE(settings.shortcutName.hasText());
  EXPECT_EQ(settings.startMenuOption, 0);
}

// In a full block, empty strings become present empty texts, yet the title still falls back to the
// default and the destination to the current directory.
TEST_F(SettingsBlock, AllEmptyFieldsAreTenBytes) {
  const Bytes block = Block{}.bytes();
  ASSERT_EQ(block.size(), 10u);
  ASSERT_TRUE(read(block));
  EXPECT_EQ(nextByte(), 0xAB);
  EXPECT_EQ(settings.complete, 1);
  EXPECT_TRUE(settings.title.equals(u"Zolt SFX"));
  EXPECT_EQ(std::u16string(settings.destination.c_str()), cwd());
  EXPECT_TRUE(settings.shortcutTarget.hasText());
  EXPECT_TRUE(settings.shortcutTarget.equals(u""));
  EXPECT_TRUE(settings.programToRun.hasText());
  EXPECT_TRUE(settings.shortcutName.hasText());
}

TEST_F(SettingsBlock, FieldsLandInTheirPlaces) {
  Block b;
  b.title = u"インストーラ";
  b.destination = u"C:\\Tools";
  b.programFilesBase = 1;
  b.target = u"bin\\app.exe";
  b.startMenu = 3;
  b.desktop = 2;
  b.sendTo = 1;
  b.program = u"readme.txt";
  b.name = u"App";
  const Bytes block = b.bytes();
  // 10 fixed bytes plus 2 bytes per unit of the five strings: 6 + 8 + 11 + 10 + 3 = 38 units, 86
  // bytes in all.
  EXPECT_EQ(block.size(), 10u + 2 * (6 + 8 + 11 + 10 + 3));
  ASSERT_TRUE(read(block));
  EXPECT_EQ(nextByte(), 0xAB);
  EXPECT_EQ(settings.complete, 1);
  EXPECT_TRUE(settings.title.equals(u"インストーラ"));
  // A drive letter keeps the destination as written, whatever the base byte says.
  EXPECT_TRUE(settings.destination.equals(u"C:\\Tools"));
  EXPECT_TRUE(settings.shortcutTarget.equals(u"bin\\app.exe"));
  EXPECT_EQ(settings.startMenuOption, 3);
  EXPECT_EQ(settings.desktopOption, 2);
  EXPECT_EQ(settings.sendToOption, 1);
  EXPECT_TRUE(settings.programToRun.equals(u"readme.txt"));
  EXPECT_TRUE(settings.shortcutName.equals(u"App"));
}

// "Tools" becomes cwd + "\Tools"; the reader adds its backslash even when the destination starts
// with one, so "\Data" yields two.
TEST_F(SettingsBlock, RelativeDestinationJoinsTheBaseWithOneBackslash) {
  Block b;
  b.destination = u"Tools";
  ASSERT_TRUE(read(b.bytes()));
  EXPECT_EQ(std::u16string(settings.destination.c_str()), cwd() + u"\\Tools");

  SfxSettings rooted;
  b.destination = u"\\Data";
  // This file holds only the block, with no stub byte or sentinel, hence offset 0 below.
  archive = openBytes(scratch, "rooted", b.bytes());
  ASSERT_TRUE(readSettings(*archive, 0, rooted, &end));
  EXPECT_EQ(std::u16string(rooted.destination.c_str()), cwd() + u"\\\\Data");
}

TEST_F(SettingsBlock, ProgramFilesBaseWithoutAShellFolderIsRootedOnTheDrive) {
  // Outside Windows there is no Program Files folder: the base is empty and gets the one
  // backslash, as on a system that cannot locate the folder.
  Block b;
  b.programFilesBase = 1;
  b.destination = u"Tools\\App";
  ASSERT_TRUE(read(b.bytes()));
  EXPECT_TRUE(settings.destination.equals(u"\\Tools\\App"));
}

// 255 is the largest value a length byte holds.
TEST_F(SettingsBlock, LongestStringsAreRead) {
  Block b;
  b.title = std::u16string(255, u'T');
  b.name = std::u16string(255, u'N');
  ASSERT_TRUE(read(b.bytes()));
  EXPECT_EQ(nextByte(), 0xAB);
  EXPECT_EQ(settings.title.length(), 255u);
  EXPECT_EQ(settings.shortcutName.length(), 255u);
}

// Every prefix of the block, from the empty file up to one byte short, must fail and leave
// complete at 0; only the whole block succeeds, with end equal to its size.
TEST_F(SettingsBlock, EveryTruncationFails) {
  Block b;
  b.title = u"Title";
  b.destination = u"D:\\x";
  b.target = u"t.exe";
  b.program = u"p";
  b.name = u"nm";
  const Bytes full = b.bytes();
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SfxSettings partial;
    // The cast turns the unsigned cut into a signed iterator offset.
    archive = openBytes(scratch, "cut", Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
    EXPECT_FALSE(readSettings(*archive, 0, partial, &end)) << "cut at " << cut;
    EXPECT_EQ(partial.complete, 0) << "cut at " << cut;
  }
  SfxSettings whole;
  archive = openBytes(scratch, "whole", full);
  EXPECT_TRUE(readSettings(*archive, 0, whole, &end));
  EXPECT_EQ(end, full.size());
}

// What zsfx make writes, the stub reads back: every option value in each of the three option
// bytes (the rows form a Latin square of off, on, ask-on and ask-off), the Program Files flag
// on a relative destination, empty and 255-unit strings, and the no-settings marker.
TEST_F(SettingsBlock, WhatTheWriterWritesTheReaderReads) {
  // The option byte combines two flags: OPTION_ON alone is on, OPTION_CHANGEABLE alone lets the
  // user choose starting from off.
  constexpr uint8_t off = 0, on = OPTION_ON, askOn = OPTION_ON | OPTION_CHANGEABLE, askOff = OPTION_CHANGEABLE;
  // A unit above 0xFF, so the high byte of every unit is checked as well.
  const std::u16string longest(SETTINGS_MAX_STRING_UNITS, u'\x3042');
  // Starting with a drive keeps this destination as written, so it reaches the reader at full
  // length without any base in front.
  const std::u16string longestDrive = u"C:" + std::u16string(SETTINGS_MAX_STRING_UNITS - 2, u'd');
  struct Row {
    const char* what;
    SettingsBlockSpec written;
  };
  auto options = [](uint8_t startMenu, uint8_t desktop, uint8_t sendTo) {
    SettingsBlockSpec written;
    written.title = u"Title";
    written.destination = u"D:\\App";
    written.shortcutTarget = u"bin\\app.exe";
    written.programToRun = u"readme.txt";
    written.shortcutName = u"App";
    written.startMenuOption = startMenu;
    written.desktopOption = desktop;
    written.sendToOption = sendTo;
    return written;
  };
  // present = false makes the writer emit the no-settings marker, read back as complete 0.
  SettingsBlockSpec none;
  none.present = false;
  SettingsBlockSpec programFiles = options(on, on, on);
  programFiles.programFilesBase = true;
  programFiles.destination = u"Tools\\App";
  // The same relative destination with the flag off, so it hangs below the current directory
  // instead.
  SettingsBlockSpec currentDirectory = programFiles;
  currentDirectory.programFilesBase = false;
  SettingsBlockSpec longStrings = options(askOn, askOff, off);
  longStrings.title = longStrings.shortcutTarget = longStrings.programToRun = longStrings.shortcutName = longest;
  longStrings.destination = longestDrive;
  const Row rows[] = {
      {"no settings", none},
      {"all empty", SettingsBlockSpec{}},
      {"off on ask-on", options(off, on, askOn)},
      {"on ask-on ask-off", options(on, askOn, askOff)},
      {"ask-on ask-off off", options(askOn, askOff, off)},
      {"ask-off off on", options(askOff, off, on)},
      {"below Program Files", programFiles},
      {"below the current directory", currentDirectory},
      {"255 units", longStrings},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SettingsBlockSpec& written = row.written;
    Bytes block;
    std::string error;
    ASSERT_TRUE(encodeSettingsBlock(written, block, error)) << error;
    // The fixture's settings are reused across rows, so each row starts from fresh defaults.
    settings = SfxSettings{};
    ASSERT_TRUE(read(block));
    EXPECT_EQ(nextByte(), 0xAB) << "the archive starts right after the block";
    EXPECT_EQ(settings.complete, written.present ? 1 : 0);
    EXPECT_EQ(std::u16string(settings.title.c_str()), written.title.empty() ? DEFAULT_TITLE : written.title);
    // A relative destination hangs below the base the flag chooses (outside Windows, Program
    // Files is the empty text); one with a drive stays as written.
    std::u16string base =
        written.programFilesBase ? shellFolderPath(platform::CSIDL_PROGRAM_FILES_ID).c_str() : cwd();
    // The base gets one trailing backslash unless it has one; an empty base becomes "\".
    if (base.empty() || base.back() != u'\\') base += u'\\';
    // Empty gives the current directory; a colon at index 1 means a drive, kept as written; else
    // base + destination, e.g. "Tools\App" below an empty Program Files base gives "\Tools\App".
    const std::u16string destination = written.destination.empty()             ? cwd()
                                       : written.destination.find(u':') == 1 ? written.destination
                                                                             : base + written.destination;
    EXPECT_EQ(std::u16string(settings.destination.c_str()), destination);
    EXPECT_EQ(std::u16string(settings.shortcutTarget.c_str()), written.shortcutTarget);
    EXPECT_EQ(std::u16string(settings.programToRun.c_str()), written.programToRun);
    EXPECT_EQ(std::u16string(settings.shortcutName.c_str()), written.shortcutName);
    EXPECT_EQ(settings.startMenuOption, written.startMenuOption);
    EXPECT_EQ(settings.desktopOption, written.desktopOption);
    EXPECT_EQ(settings.sendToOption, written.sendToOption);
  }
}

TEST_F(SettingsBlock, ClosedFileFails) {
  // A default-constructed ReadContext has no file open, and the reader must refuse it.
  ReadContext closed;
  EXPECT_FALSE(readSettings(closed, 0, settings, &end));
}

// Six 60-character levels put the path well past 260 characters, the classic Windows path limit,
// and it must come back whole.
TEST(CurrentDirectoryPath, LongCurrentDirectoryIsKeptWhole) {
  ScratchFolder scratch;
  std::filesystem::path deep = scratch.path();
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  CurrentDirectory inside(deep);
  const WideString path = currentDirectoryPath();
  EXPECT_GT(path.length(), 260u);
  EXPECT_EQ(std::u16string(path.c_str()), deep.u16string());
}
