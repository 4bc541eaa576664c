// The POSIX platform layer keeps the Win32 semantics the engine is written against.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "support/lzh_test_archive.h"

namespace fs = std::filesystem;
using namespace lzhtest;

// Backslash and slash are mixed freely; every variant must reach the same nested file on disk.
TEST(PlatformPaths, BackslashSeparatesFolders) {
  ScratchFolder scratch;
  CurrentDirectory inside(scratch.path());
  ASSERT_TRUE(platform::createDirectory(u"a"));
  ASSERT_TRUE(platform::createDirectory(u"a\\b"));
  EXPECT_TRUE(fs::is_directory(scratch.path() / "a" / "b"));
  EXPECT_EQ(platform::getFileAttributes(u"a\\b"), platform::ATTRIBUTE_DIRECTORY);
  const platform::FileHandle h =
      platform::openFile(u"a\\b/f.txt", platform::GENERIC_WRITE_ACCESS, 0, platform::DISPOSITION_CREATE_ALWAYS, 0x80);
  ASSERT_TRUE(platform::isOpen(h));
  EXPECT_TRUE(platform::writeFile(h, "xyz", 3));
  platform::closeFile(h);
  // The bytes are read back through std::filesystem, apart from the platform layer.
  EXPECT_EQ(readFileBytes(scratch.path() / "a/b/f.txt"), bytesOf("xyz"));
  EXPECT_EQ(platform::getFileAttributes(u"a/b\\f.txt"), platform::ATTRIBUTE_NORMAL);
  EXPECT_TRUE(platform::deleteFile(u"a\\b\\f.txt"));
  EXPECT_EQ(platform::getFileAttributes(u"a/b/f.txt"), platform::INVALID_ATTRIBUTES);
  // lastError must report the errno value ENOENT unchanged after the failed attribute query.
  EXPECT_EQ(platform::lastError(), static_cast<uint32_t>(ENOENT));
}

TEST(PlatformPaths, NonAsciiNamesRoundTrip) {
  ScratchFolder scratch;
  CurrentDirectory inside(scratch.path());
  // U+1F600 lies outside the BMP: a surrogate pair in UTF-16 and four bytes of UTF-8 in the name
  // on disk.
  ASSERT_TRUE(platform::createDirectory(u"日本語\U0001F600"));
  EXPECT_TRUE(fs::is_directory(scratch.path() / "日本語😀"));
  char16_t buffer[4096];
  // The returned count excludes the terminator and is compared with the scratch path in UTF-16.
  const uint32_t n = platform::getCurrentDirectory(buffer, 4096);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::u16string(buffer, n), scratch.path().u16string());
}

TEST(PlatformFiles, FoldersAreNotFilesAndDeleteRefusesThem) {
  ScratchFolder scratch;
  CurrentDirectory inside(scratch.path());
  ASSERT_TRUE(platform::createDirectory(u"d"));
  // A folder can be opened neither for reading nor with create-always, and deleteFile must leave
  // it in place.
  EXPECT_FALSE(platform::isOpen(
      platform::openFile(u"d", platform::GENERIC_READ_ACCESS, 1, platform::DISPOSITION_OPEN_EXISTING, 0x80)));
  EXPECT_FALSE(platform::isOpen(
      platform::openFile(u"d", platform::GENERIC_WRITE_ACCESS, 0, platform::DISPOSITION_CREATE_ALWAYS, 0x80)));
  EXPECT_FALSE(platform::deleteFile(u"d"));
  EXPECT_TRUE(fs::is_directory(scratch.path() / "d"));
  // Creating an existing folder fails, and its error must be classed as already-exists.
  EXPECT_FALSE(platform::createDirectory(u"d"));
  EXPECT_TRUE(platform::isAlreadyExistsError(platform::lastError()));
}

TEST(PlatformFiles, HandleIsNeverZero) {
  ScratchFolder scratch;
  writeFileBytes(scratch.path() / "f", bytesOf("abc"));
  // With standard input closed the next descriptor would be 0, which means "not open".
  const int savedInput = dup(0);
  ASSERT_GE(savedInput, 0);
  // Closing descriptor 0 makes it the lowest free one for the open below.
  close(0);
  const platform::FileHandle h = platform::openFile((scratch.path() / "f").u16string().c_str(),
                                                    platform::GENERIC_READ_ACCESS, 1,
                                                    platform::DISPOSITION_OPEN_EXISTING, 0x80);
  // Standard input is restored right after the open and before any assertion, so a failed ASSERT
  // cannot leave descriptor 0 closed for later tests.
  dup2(savedInput, 0);
  close(savedInput);
  ASSERT_TRUE(platform::isOpen(h));
  EXPECT_NE(h, 0);
  char buffer[8] = {};
  // The count of bytes read comes back: 3 for "abc" though 8 were asked.
  EXPECT_EQ(platform::readFileAt(h, 0, buffer, 8), 3);
  platform::closeFile(h);
}

TEST(PlatformFiles, CreateAlwaysTruncatesAndReadsAreAtOffsets) {
  ScratchFolder scratch;
  const std::u16string path = (scratch.path() / "t").u16string();
  // 100 bytes first, so a size of 0 after create-always proves truncation.
  writeFileBytes(scratch.path() / "t", patternBytes(100));
  platform::FileHandle h =
      platform::openFile(path.c_str(), platform::GENERIC_WRITE_ACCESS, 0, platform::DISPOSITION_CREATE_ALWAYS, 0x80);
  platform::closeFile(h);
  EXPECT_EQ(fs::file_size(scratch.path() / "t"), 0u);
  writeFileBytes(scratch.path() / "t", bytesOf("0123456789"));
  h = platform::openFile(path.c_str(), platform::GENERIC_READ_ACCESS, 1, platform::DISPOSITION_OPEN_EXISTING, 0x80);
  // No position: the same offset twice gives the same bytes; a read into the end is short.
  char three[4] = {};
  EXPECT_EQ(platform::readFileAt(h, 7, three, 3), 3);
  EXPECT_EQ(platform::readFileAt(h, 7, three, 3), 3);
  // three has a fourth zero byte, so STREQ sees "789".
  EXPECT_STREQ(three, "789");
  // From offset 8 only "89" remain, so 2 of the 3 bytes.
  EXPECT_EQ(platform::readFileAt(h, 8, three, 3), 2);
  // Beyond the end reads 0 bytes.
  char c;
  EXPECT_EQ(platform::readFileAt(h, 100, &c, 1), 0);
  platform::closeFile(h);
  // An invalid handle gives -1, distinct from the 0 of a read past the end.
  EXPECT_EQ(platform::readFileAt(platform::kInvalidHandle, 0, &c, 1), -1);
  EXPECT_FALSE(platform::writeFile(platform::kNullHandle, &c, 1));
}

TEST(PlatformFiles, SetFileTimesSetsBothTimes) {
  ScratchFolder scratch;
  writeFileBytes(scratch.path() / "f", bytesOf("x"));
  // -86400 is one day before the Unix epoch, so negative times must be accepted; both access and
  // modification time take the value.
  ASSERT_TRUE(platform::setFileTimes((scratch.path() / "f").u16string().c_str(), -86400));
  struct stat info {};
  ASSERT_EQ(stat((scratch.path() / "f").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, -86400);
  EXPECT_EQ(info.st_atime, -86400);
  // A missing path fails instead of being created.
  EXPECT_FALSE(platform::setFileTimes(u"/nonexistent/zolt", 0));
}

TEST(PlatformErrors, TextsAndCodes) {
  char16_t text[256];
  EXPECT_GT(platform::systemErrorText(ENOENT, text, 256), 0u);
  // The code from pathTooLongError must have a text as well.
  EXPECT_GT(platform::systemErrorText(platform::pathTooLongError(), text, 256), 0u);
  // A tiny buffer is filled, never overrun.
  char16_t tiny[4] = {1, 1, 1, 1};
  // Four units hold three characters and the terminator; the count returned excludes the
  // terminator.
  EXPECT_EQ(platform::systemErrorText(ENOENT, tiny, 4), 3u);
  EXPECT_EQ(tiny[3], 0);
  platform::setLastError(1234);
  EXPECT_EQ(platform::lastError(), 1234u);
}

TEST(PlatformText, AnsiConversionFollowsTheGivenCodePage) {
  char16_t out[16];
  // Without a buffer the needed size comes back; since out[0] alone holds the one character, the 2
  // includes the terminator.
  EXPECT_EQ(platform::ansiToWide("\x95\x5C", nullptr, 0, 932), 2u);
  EXPECT_EQ(platform::ansiToWide("\x95\x5C", out, 16, 932), 2u);
  EXPECT_EQ(out[0], u'表');
  // Three characters plus terminator need 4 units, more than the 2 given.
  EXPECT_EQ(platform::ansiToWide("abc", out, 2, 932), 0u);  // too small: fails, writes nothing usable
  // Code page 1252 maps one byte to é; 2 again counts the terminator.
  EXPECT_EQ(platform::ansiToWide("\xE9", out, 16, 1252), 2u);
  EXPECT_EQ(out[0], u'é');
  // 0 is Shift_JIS here, as the system's code page is on Windows.
  EXPECT_EQ(platform::ansiToWide("\x95\x5C", out, 16, 0), 2u);
  EXPECT_EQ(out[0], u'表');
}

TEST(PlatformTime, ZoneOffsetIsSecondsWestOfUtc) {
  // A copy is kept because the pointer from getenv may not survive setenv.
  const char* saved = getenv("TZ");
  const std::string savedValue = saved ? saved : "";
  setenv("TZ", "JST-9", 1);
  // POSIX "JST-9" is nine hours east, so -32400; "EST5" is five hours west, so 18000. No tzset
  // precedes these calls, so timezoneOffsetSeconds has to take up the TZ change itself.
  EXPECT_EQ(platform::timezoneOffsetSeconds(), -9 * 3600);
  setenv("TZ", "EST5", 1);
  EXPECT_EQ(platform::timezoneOffsetSeconds(), 5 * 3600);
  if (saved) setenv("TZ", savedValue.c_str(), 1); else unsetenv("TZ");
  // Makes the C library take up the restored zone for later tests.
  tzset();
}

TEST(PlatformProcess, ModuleNameAndMemory) {
  char16_t name[4096];
  const uint32_t n = platform::moduleFileName(name, 4096);
  ASSERT_GT(n, 0u);
  // The path must contain the name of this test executable.
  EXPECT_NE(std::u16string(name, n).find(u"platform_posix_test"), std::u16string::npos);
  char16_t small[4];
  // A buffer that is too small is reported as its full capacity, 4, not the needed size.
  EXPECT_EQ(platform::moduleFileName(small, 4), 4u);  // cut: the full capacity comes back
  EXPECT_GT(platform::availablePhysicalMemory(), 0u);
  char16_t folder[platform::MAX_PATH_UNITS];
  // On this platform the program files folder has no path, so the call must fail.
  EXPECT_FALSE(platform::shellFolderPath(platform::CSIDL_PROGRAM_FILES_ID, folder, platform::MAX_PATH_UNITS));
}

TEST(PlatformProcess, CurrentDirectoryReportsTheNeededSize) {
  ScratchFolder scratch;
  CurrentDirectory inside(scratch.path());
  const uint32_t length = static_cast<uint32_t>(scratch.path().u16string().size());
  char16_t small[4];
  // Unlike moduleFileName, a short buffer reports the needed size including the terminator: length
  // + 1.
  EXPECT_EQ(platform::getCurrentDirectory(small, 4), length + 1);
  EXPECT_FALSE(platform::setCurrentDirectory(u"does-not-exist"));
  // "." exists, so the call succeeds without moving; CurrentDirectory restores the original folder
  // at scope end.
  EXPECT_TRUE(platform::setCurrentDirectory(u"."));
}
