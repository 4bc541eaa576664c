#include "core/file_object.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/read_context.h"
#include "core/run_observer.h"
#include "support/lzh_test_archive.h"

using namespace lzhtest;

TEST(FileObjectClosed, EveryOperationFailsQuietly) {
  FileObject file;
  uint8_t b = 7;
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.write(&b, 1));
  EXPECT_EQ(file.size(), -1);
  file.close();
  file.close();
  EXPECT_EQ(b, 7);
}

// The same reads from a file and from memory: every offset is explicit, so reading the same
// offset twice gives the same bytes, a read running into the end is short, and one at or past
// the end reads nothing.
TEST(ReadContextReads, FileAndMemoryAgreeAtEveryOffset) {
  ScratchFolder scratch;
  const Bytes data = bytesOf("0123456789");
  ReadContext memory;
  memory.useMemory(data.data(), data.size());
  auto file = openBytes(scratch, "f", data);
  ASSERT_TRUE(file->isOpen());
  struct Case {
    uint64_t offset;
    size_t count;
    const char* expected;
  };
  const Case cases[] = {{7, 2, "78"}, {7, 2, "78"}, {0, 3, "012"}, {8, 10, "89"}, {10, 1, ""}, {1u << 20, 4, ""},
                        {UINT64_MAX - 1, 4, ""}};
  for (ReadContext* context : {&memory, file.get()}) {
    EXPECT_EQ(context->size(), 10);
    for (const Case& c : cases) {
      char buffer[16] = {};
      const int64_t got = context->readAt(c.offset, buffer, c.count);
      EXPECT_EQ(got, static_cast<int64_t>(std::strlen(c.expected))) << c.offset;
      EXPECT_EQ(std::string(buffer), c.expected) << c.offset;
    }
  }
}

TEST(ReadContextOpen, MissingFileOrNothingOpenReadsNothing) {
  ScratchFolder scratch;
  auto file = openForReading(scratch.path() / "missing");
  EXPECT_FALSE(file->isOpen());
  ReadContext none;
  char c = 'k';
  for (ReadContext* context : {file.get(), &none}) {
    EXPECT_EQ(context->readAt(0, &c, 1), -1);
    EXPECT_EQ(context->size(), -1);
  }
  EXPECT_EQ(c, 'k');
  // An empty buffer is open data of no bytes, as a fuzzer's empty input is.
  none.useMemory(nullptr, 0);
  EXPECT_TRUE(none.isOpen());
  EXPECT_EQ(none.readAt(0, &c, 1), 0);
  EXPECT_EQ(none.size(), 0);
}

TEST(FileObjectWrite, FullDeviceFailsTheWrite) {
  FileObject full;
  full.open(u"/dev/full", platform::GENERIC_WRITE_ACCESS, 0, platform::DISPOSITION_OPEN_EXISTING, 0x80);
  if (!full.isOpen()) GTEST_SKIP() << "/dev/full is not available";
  const uint8_t bytes[16] = {};
  EXPECT_FALSE(full.write(bytes, sizeof bytes));
  EXPECT_EQ(platform::lastError(), static_cast<uint32_t>(ENOSPC));
  full.close();
}

namespace {
struct ErrorRecorder : RunObserver {
  uint32_t code = 0, type = 0;
  void memberAnnounced(const char16_t*) override {}
  void progressPercent(uint32_t) override {}
  void showMessage(const char16_t*, MessageKind) override {}
  void showSystemError(uint32_t c, uint32_t t) override {
    code = c;
    type = t;
  }
  void runEnded(bool) override {}
};
}  // namespace

TEST(SystemErrors, LastErrorGoesToTheObserverAsAWarning) {
  ErrorRecorder recorder;
  platform::setLastError(ENOENT);
  recorder.showLastError();
  EXPECT_EQ(recorder.code, static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(recorder.type, BOX_WARNING);
  quietObserver().showLastError();  // the default observer shows nothing and nothing breaks
}
