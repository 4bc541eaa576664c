// A member whose memory cannot be had fails as that member, with a message naming it, and the
// process goes on to say so. This program replaces the nothrow forms of operator new, which
// the decoder allocates with, so that from the allocation a test picks by its size on, every
// decoder-sized one fails; the small blocks of texts (also nothrow) and the throwing forms,
// which gtest uses, are left alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/extract.h"
#include "core/member_decoder.h"
#include "core/payload_check.h"
#include "core/run_observer.h"
#include "decode/static_huffman.h"
#include "support/lzh_test_archive.h"
#include "support/member_locator.h"
#include "support/zsfx_runner.h"

namespace {

// Armed with a size, the first nothrow allocation of that size and every one of 16 KiB or
// more after it fail (so that the input buffer's fallback to a 16 KiB block fails too),
// while the texts that the failure's message is made of still get their memory.
constexpr size_t kSmallestDecoderBlock = 16384;
struct AllocationFailure {
  size_t size = 0;  // 0: not armed
  bool failed = false;
} g_failure;

void arm(size_t size) { g_failure = {size, false}; }

bool failsNow(size_t size) {
  if (g_failure.size == 0) return false;
  if (size == g_failure.size) g_failure.failed = true;
  return g_failure.failed && size >= kSmallestDecoderBlock;
}

}  // namespace

// The blocks come from the throwing forms, so that the delete that frees them (the
// sanitizers' or the library's) matches.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (failsNow(size)) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (failsNow(size)) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

using namespace lzhtest;
namespace fs = std::filesystem;

struct MessageRecorder : RunObserver {
  std::vector<std::u16string> messages;
  void memberAnnounced(const char16_t*) override {}
  void progressPercent(uint32_t) override {}
  void showMessage(const char16_t* text, MessageKind) override { messages.emplace_back(text); }
  void showSystemError(uint32_t, uint32_t) override {}
  void runEnded(bool) override {}
};

// The decoder's allocations for a -lh5- member, by their sizes: the input buffer holds the
// whole packed data (then 16 KiB as a fallback), the window the 8 KiB history, a 256 KiB
// block and 512 bytes of slack.
struct Allocation {
  const char* what;
  size_t (*size)(const LocatedMember& member);
};

const Allocation kAllocations[] = {
    {"input buffer", [](const LocatedMember& m) { return size_t{m.packedSize}; }},
    {"codec", [](const LocatedMember&) { return sizeof(StaticHuffmanCodec); }},
    {"window", [](const LocatedMember&) { return (size_t{8} << 10) + (size_t{256} << 10) + 512; }},
};

TEST(OutOfMemory, EachAllocationOfTheDecoderFailsTheMemberNamingIt) {
  const std::string archivePath = corpusPath("methods/lh5-level0.lzh");
  std::string error;
  const std::vector<LocatedMember> members = locateMembers(readWholeFile(archivePath), error);
  ASSERT_FALSE(members.empty()) << error;
  const LocatedMember& first = members.front();
  ASSERT_EQ(first.method, "-lh5-");
  const std::u16string name(first.name.begin(), first.name.end());

  for (const Allocation& allocation : kAllocations) {
    SCOPED_TRACE(allocation.what);
    ScratchFolder scratch;
    MessageRecorder observer;
    SfxApp app(observer);
    ASSERT_TRUE(app.archive.openFile(fs::path(archivePath).u16string().c_str()));
    surveyPayload(app, app.payload);
    ASSERT_EQ(app.payload.problem, PayloadProblem::none);

    // The decoder alone: the status, and that it was this allocation that failed.
    {
      FileObject output;
      output.open((scratch.path() / "direct").u16string().c_str(), platform::GENERIC_WRITE_ACCESS, 0,
                  platform::DISPOSITION_CREATE_ALWAYS, platform::ATTRIBUTE_NORMAL);
      arm(allocation.size(first));
      const DecodeResult result =
          decodeMember(app.run, app.archive, first.dataOffset, output, first.originalSize, first.packedSize, 5);
      const bool failed = g_failure.failed;
      arm(0);
      ASSERT_TRUE(failed) << "no allocation of " << allocation.size(first) << " bytes";
      EXPECT_EQ(result.status, DecodeStatus::outOfMemory);
    }

    // The run: the member fails with its name, the error flag is set (zsfx exits 1), and
    // nothing is left where the member would have gone.
    const fs::path destination = scratch.path() / "out";
    fs::create_directory(destination);
    {
      CurrentDirectory inDestination(destination);
      app.destinationFolder.assign(destination.u16string().c_str());
      arm(allocation.size(first));
      extractionWorker(&app);
      arm(0);
    }
    EXPECT_EQ(app.errorFlag, 1);
    ASSERT_EQ(observer.messages.size(), 1u);
    EXPECT_EQ(observer.messages[0], u"ファイル " + name + u" を展開するメモリが足りません。\n何も変更していません。");
    EXPECT_TRUE(fs::is_empty(destination));
  }
}

TEST(OutOfMemory, EnglishTextNamesTheMemberToo) {
  RunTexts texts;
  texts.use(Language::english);
  EXPECT_EQ(std::u16string(texts[Text::fileBefore]) + u"a.txt" + texts[Text::noMemoryAfter],
            u"The file a.txt cannot be extracted: there is not enough memory.");
}

}  // namespace
