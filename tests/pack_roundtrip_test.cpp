// Round trips through the project's own decoders: members packed by the encoder are decoded
// by the decoder frame, and whole folders packed by `zsfx pack` / `zsfx make --from` are
// tested and extracted by zsfx.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/extraction_run.h"
#include "core/member_decoder.h"
#include "pack/pack.h"
#include "support/hashes.h"
#include "support/member_locator.h"
#include "support/zsfx_runner.h"

namespace fs = std::filesystem;

namespace {

// The methods verifyAll crosses with every level; lh0 is not in this list and is exercised only
// through zsfx in the folder tests.
const PackMethod kMethods[] = {PackMethod::lh5, PackMethod::lh6, PackMethod::lh7};
const PackLevel kLevels[] = {PackLevel::fast, PackLevel::normal, PackLevel::best};
// verify indexes this with the method number minus 4, and the folder test iterates all of it,
// passing each string as the zsfx --method value and the archive name, so the order and the
// leading "lh0" must stay.
const char* const kMethodNames[] = {"lh0", "lh5", "lh6", "lh7"};
// Window size in bits: lh5 13 (8192 bytes), lh6 15 (32768), anything else 16 (65536);
// MatchesAtTheLargestDistance derives its block length from it.
int windowBits(PackMethod m) { return m == PackMethod::lh5 ? 13 : m == PackMethod::lh6 ? 15 : 16; }

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Converts the helper's unsigned char vector to uint8_t so results compare directly with the
// inputs.
std::vector<uint8_t> readBytes(const fs::path& path) {
  std::vector<unsigned char> b = readFileBytes(path.string());
  return std::vector<uint8_t>(b.begin(), b.end());
}

class DecoderRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder; verify reuses the same two file names in it and overwrites
    // them for every method and level.
    dir_ = makeTempDir("packrt");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Packs input and decodes it with the decoder frame; the bytes and the CRC must match.
  void verify(const std::vector<uint8_t>& input, PackMethod method, PackLevel level, const std::string& what) {
    // Labels failures with the case name, the method name and the level's integer value, so a
    // failure inside verifyAll's loop names its combination.
    SCOPED_TRACE(what + " " + kMethodNames[methodNumberOf(method) - 4] + " level " + std::to_string(int(level)));
    const std::vector<uint8_t> packed = encodeStaticHuffman(method, level, input);
    const fs::path packedPath = fs::path(dir_) / "member.bin";
    const fs::path outPath = fs::path(dir_) / "member.out";
    writeFile(packedPath, packed);
    ReadContext in;
    in.openFile(packedPath.u16string().c_str());
    FileObject out;
    out.open(outPath.u16string().c_str(), platform::GENERIC_WRITE_ACCESS, 0, platform::DISPOSITION_CREATE_ALWAYS,
             platform::ATTRIBUTE_NORMAL);
    ASSERT_TRUE(in.isOpen() && out.isOpen());
    ExtractionRun run;
    // Decodes from offset 0 of the packed file, passing the original size, the packed size and the
    // method number, the values a member header would supply.
    const DecodeResult result = decodeMember(run, in, 0, out, input.size(), packed.size(), methodNumberOf(method));
    out.close();  // written out before it is read back
    ASSERT_EQ(result.status, DecodeStatus::ok);
    // The decoder's running CRC must equal the CRC-16/ARC of the original as computed by the
    // support helper.
    EXPECT_EQ(result.crc, crc16ArcBitwise(input.data(), input.size()));
    const std::vector<uint8_t> back = readBytes(outPath);
    // Size is asserted first, so a length mismatch stops the test before the byte comparison.
    ASSERT_EQ(back.size(), input.size());
    EXPECT_TRUE(back == input) << "decoded bytes differ";
  }

  void verifyAll(const std::vector<uint8_t>& input, const std::string& what) {
    for (PackMethod m : kMethods)
      for (PackLevel l : kLevels) {
        verify(input, m, l, what);
        // An ASSERT inside verify only returns from verify; HasFatalFailure stops the loop so one
        // broken case does not repeat over all nine combinations.
        if (HasFatalFailure()) return;
      }
  }

  std::string dir_;
};

// A fixed seed gives the same bytes on every run, so failures reproduce; the low 8 bits of each
// draw make data that hardly compresses.
std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(size);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Random words, with a number added about one draw in seven, give repetitive text with matches at
// varied distances; one word is multibyte UTF-8, and resize cuts the last word so the size is
// exact.
std::vector<uint8_t> textLike(size_t size, uint32_t seed) {
  static const char* words[] = {"install ", "folder ", "shortcut ", "the ", "a ", "window\n", "setup ",
                                "ファイル ", "zolt ", "progress ", "extract ", "member "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < size) {
    // 12 is the number of entries in words; adding a word needs this changed too.
    std::string w = words[rng() % 12];
    if (rng() % 7 == 0) w += std::to_string(rng() % 1000);
    v.insert(v.end(), w.begin(), w.end());
  }
  v.resize(size);
  return v;
}

}  // namespace

TEST_F(DecoderRoundTrip, EdgeSizes) {
  // Empty, one-byte and three-byte inputs reach the encoder's smallest outputs; the 2^k sizes
  // (4096 to 131072) lie at and beside the 13, 15 and 16-bit windows.
  verifyAll({}, "empty");
  verifyAll({0xA5}, "one byte");
  verifyAll({1, 2, 3}, "three bytes");
  for (size_t k : {12, 13, 15, 16, 17}) verifyAll(textLike(size_t(1) << k, static_cast<uint32_t>(k)), "2^k");
}

TEST_F(DecoderRoundTrip, RunsAndRepeats) {
  // 300000 identical bytes, so nearly everything after the first byte is repeated matches.
  verifyAll(std::vector<uint8_t>(300000, 'z'), "long run");
  std::vector<uint8_t> runs;
  // 300 runs whose lengths cycle through 200 to 599 (200 + (i * 37) % 400); neighbouring runs
  // differ in value by 11 modulo 256, so no two adjacent runs merge.
  for (int i = 0; i < 300; ++i) runs.insert(runs.end(), 200 + (i * 37) % 400, static_cast<uint8_t>(i * 11));
  verifyAll(runs, "runs around the longest match");
}

TEST_F(DecoderRoundTrip, MatchesAtTheLargestDistance) {
  for (PackMethod m : kMethods) {
    // A random block repeated after exactly one window: every match has the largest distance
    // the method's window allows.
    const size_t window = size_t(1) << windowBits(m);
    // Random so that the only matches available are the repeats of this block.
    std::vector<uint8_t> data = randomBytes(window, 99);
    std::vector<uint8_t> repeated = data;
    repeated.insert(repeated.end(), data.begin(), data.end());
    repeated.insert(repeated.end(), data.begin(), data.end());
    for (PackLevel l : kLevels) {
      verify(repeated, m, l, "window repeat");
      if (HasFatalFailure()) return;
    }
    // Only the first random copy should cost about its own size; the two repeats become matches.
    // For lh5: an 8192-byte block, 24576 bytes in, must pack below 8192 + 2048 = 10240.
    EXPECT_LT(encodeStaticHuffman(m, PackLevel::normal, repeated).size(), window + window / 4);
  }
}

TEST_F(DecoderRoundTrip, IncompressibleAndMixed) {
  verifyAll(randomBytes(100000, 1), "random");
  // 200000 bytes of text with 50000 random bytes inserted at offset 100000, 250000 in all, so the
  // encoder moves from text to noise and back inside one member.
  std::vector<uint8_t> mixed = textLike(200000, 2);
  auto noise = randomBytes(50000, 3);
  mixed.insert(mixed.begin() + 100000, noise.begin(), noise.end());
  verifyAll(mixed, "text with noise inside");
}

class FolderRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("packfolderrt");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // Skips cleanup when SetUp failed to make a folder.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string dir_;
};

// Many small files, Unicode names, an empty folder, a large compressible file and a random
// one: packed with each method, then tested and extracted by zsfx, byte for byte and with
// their times.
TEST_F(FolderRoundTrip, PackTestAndExtractWithEveryMethod) {
  const fs::path src = fs::path(dir_) / "src";
  fs::create_directories(src / "docs" / "日本語フォルダ");
  fs::create_directories(src / "empty");
  fs::create_directories(src / "many");
  // Files f0 to f119 of i * 13 bytes, so f0.txt is empty and the largest holds 1547 bytes.
  for (int i = 0; i < 120; ++i)
    writeFile(src / "many" / ("f" + std::to_string(i) + ".txt"), textLike(size_t(i) * 13, static_cast<uint32_t>(i)));
  writeFile(src / "docs" / "日本語フォルダ" / "説明書.txt", textLike(70000, 7));
  writeFile(src / "docs" / "Ünïcödé ✓.bin", randomBytes(5000, 8));
  writeFile(src / "big.txt", textLike(600000, 9));
  // 1600000000 seconds after the Unix epoch, converted to the file clock so the extracted time can
  // be compared exactly.
  const auto stamp = std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(std::chrono::seconds(1600000000)));
  fs::last_write_time(src / "big.txt", stamp);

  for (const char* method : kMethodNames) {
    SCOPED_TRACE(method);
    const std::string archive = dir_ + "/" + method + ".lzh";
    ZsfxRun run = runZsfx({"pack", zsfxPath(archive), zsfxPath(src.string()), "--method", method});
    // ASSERT ends the test on a failed pack, since every later step needs the archive.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = runZsfx({"test", zsfxPath(archive)});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const fs::path out = fs::path(dir_) / (std::string("out-") + method);
    fs::create_directories(out);
    run = runZsfx({"extract", zsfxPath(archive), "-C", zsfxPath(out.string())});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    size_t files = 0;
    // Walks the source, so every source item, the empty folder included, must exist in the output;
    // extra items in the output are not detected.
    for (auto it = fs::recursive_directory_iterator(src); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path rel = fs::relative(it->path(), src);
      ASSERT_TRUE(fs::exists(out / rel)) << rel;
      if (it->is_regular_file()) {
        ++files;
        EXPECT_TRUE(readBytes(it->path()) == readBytes(out / rel)) << rel;
      }
    }
    // 120 files in many plus 説明書.txt, Ünïcödé ✓.bin and big.txt; the empty f0.txt still counts as
    // a regular file.
    EXPECT_EQ(files, 123u);
    // big.txt is the only file whose time was set, so it is the one checked.
    EXPECT_TRUE(fs::last_write_time(out / "big.txt") == stamp);
  }
}

// Members longer than one segment: the same archive for 1, 2 and 3 threads, and the same
// member bytes as packing the whole file in memory. A random file that does not shrink is
// stored after all, and the members behind it stay intact.
TEST_F(FolderRoundTrip, SegmentedMembersAreTheSameForAnyThreadCount) {
  const fs::path src = fs::path(dir_) / "src";
  fs::create_directories(src);
  // 4 MiB plus 600000 bytes, so the text runs past the first cut at 4 MiB.
  std::vector<uint8_t> text = textLike((4u << 20) + 600000, 11);
  const std::vector<uint8_t> noise = randomBytes((4u << 20) + 5000, 12);
  // Random bytes across the first cut at 4 MiB, and a repeat of text that lies behind it.
  std::copy(noise.begin(), noise.begin() + 300000, text.begin() + (4u << 20) - 150000);
  // The 20000 bytes just before the 4 MiB mark are copied to start 5000 bytes after it, so a match
  // can reach back across the cut; both ranges lie inside the 300000 noise bytes copied above (4
  // MiB - 150000 to 4 MiB + 150000), so the repeated bytes are random.
  std::copy(text.begin() + (4u << 20) - 20000, text.begin() + (4u << 20), text.begin() + (4u << 20) + 5000);
  writeFile(src / "a-text.txt", text);
  writeFile(src / "b-noise.bin", noise);
  writeFile(src / "c-after.txt", textLike(100000, 13));

  struct Setting {
    const char* method;
    const char* level;
    PackMethod packMethod;
  } settings[] = {{"lh7", "normal", PackMethod::lh7}, {"lh5", "best", PackMethod::lh5}, {"lh0", "fast", PackMethod::lh0}};
  for (const Setting& s : settings) {
    SCOPED_TRACE(std::string(s.method) + " " + s.level);
    std::vector<uint8_t> first;
    for (const char* threads : {"1", "2", "3"}) {
      const std::string archive = dir_ + "/" + s.method + "-" + threads + ".lzh";
      const ZsfxRun run =
          runZsfx({"pack", zsfxPath(archive), zsfxPath(src.string()), "--method", s.method, "--level", s.level,
                   "--threads", threads});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const std::vector<uint8_t> bytes = readBytes(archive);
      // The 1-thread archive is the reference; 2 and 3 threads must reproduce it byte for byte.
      if (first.empty()) first = bytes;
      else EXPECT_TRUE(bytes == first) << threads << " threads give other bytes";
    }
    std::string error;
    const std::vector<LocatedMember> members = locateMembers(first, error);
    // The checks below take member 0 to be a-text.txt and member 1 to be b-noise.bin.
    ASSERT_EQ(members.size(), 3u) << error;
    EXPECT_EQ(members[1].method, "-lh0-") << "random bytes are stored";
    // Stored, so its packed size is its original size, 4 MiB + 5000.
    EXPECT_EQ(members[1].packedSize, noise.size());
    if (s.packMethod != PackMethod::lh0) {
      // Only normal and best can occur here, because the one setting with fast is lh0, which is
      // skipped.
      const PackLevel level = std::string(s.level) == "best" ? PackLevel::best : PackLevel::normal;
      const std::vector<uint8_t> whole = encodeStaticHuffman(s.packMethod, level, text);
      ASSERT_EQ(members[0].packedSize, whole.size());
      // The member's data must equal encoding the whole text in one call, so splitting into
      // segments leaves the output unchanged.
      EXPECT_TRUE(std::equal(whole.begin(), whole.end(), first.begin() + members[0].dataOffset));
    }

    // Extracts the 1-thread archive, whose bytes equal first.
    const std::string archive = dir_ + "/" + s.method + "-1.lzh";
    const fs::path out = fs::path(dir_) / (std::string("out-") + s.method);
    fs::create_directories(out);
    const ZsfxRun run = runZsfx({"extract", zsfxPath(archive), "-C", zsfxPath(out.string())});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* name : {"a-text.txt", "b-noise.bin", "c-after.txt"})
      EXPECT_TRUE(readBytes(out / name) == readBytes(src / name)) << name;
    EXPECT_EQ(first.back(), 0) << "the archive ends at its end byte";
  }
}
