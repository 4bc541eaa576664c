/*
 * Builds LZH member headers of levels 0 to 3 byte by byte in little-endian order, chains their
 * extended headers with back-patched length fields, and makes a minimal PE image to stand before
 * an archive. encodeMember assembles one header and appends the stored data unchanged;
 * encodeArchive concatenates members and an optional end byte 0. File helpers, a temporary folder
 * that removes itself, a scoped change of the current directory and treeSnapshot let tests create
 * their inputs and compare extracted folders.
 */
#include "support/lzh_test_archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "decode/crc16.h"
#include "platform/utf8.h"

namespace lzhtest {
namespace {

// Low byte first, keeping only the low 16 bits of v.
void put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so 32-bit fields are little-endian as well.
void put32(Bytes& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Overwrites two bytes already written; at + 1 must be inside out.
void set16(Bytes& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// One 16-bit unit per char16_t, so a character outside the BMP is written as its two surrogate
// units.
Bytes utf16le(const std::u16string& text) {
  Bytes out;
  for (char16_t c : text) put16(out, c);
  return out;
}

// The extended headers in their chain: each is type, data, then the next length.
void putExtChain(Bytes& out, const std::vector<ExtHeader>& ext) {
  for (const ExtHeader& e : ext) {
    out.push_back(e.type);
    out.insert(out.end(), e.data.begin(), e.data.end());
    // The length field of the next header (patched into place below by its predecessor).
    put16(out, 0);
  }
}

Bytes extBytes(const std::vector<ExtHeader>& ext) {
  // First length field, then the chain with each header's trailing length set to the size
  // of the one after it.
  Bytes out;
  // Each length counts the type byte, the data and the 2-byte next-length field, hence + 3; an
  // empty list is just the 2-byte 0.
  put16(out, ext.empty() ? 0 : static_cast<uint32_t>(ext[0].data.size() + 3));
  putExtChain(out, ext);
  // at starts past the first length field. Data sizes 4 and 10 give [7][type, 4 bytes, 13][type,
  // 10 bytes, 0], 22 bytes, with patches at offsets 7 and 20.
  size_t at = 2;
  for (size_t i = 0; i < ext.size(); ++i) {
    at += 1 + ext[i].data.size();
    set16(out, at, i + 1 < ext.size() ? static_cast<uint32_t>(ext[i + 1].data.size() + 3) : 0);
    at += 2;
  }
  return out;
}

// Level 3: the same chain with 4-byte length fields.
Bytes extBytes32(const std::vector<ExtHeader>& ext) {
  Bytes out;
  // + 5: the type byte plus a 4-byte next-length field.
  put32(out, ext.empty() ? 0 : static_cast<uint32_t>(ext[0].data.size() + 5));
  for (size_t i = 0; i < ext.size(); ++i) {
    out.push_back(ext[i].type);
    out.insert(out.end(), ext[i].data.begin(), ext[i].data.end());
    put32(out, i + 1 < ext.size() ? static_cast<uint32_t>(ext[i + 1].data.size() + 5) : 0);
  }
  return out;
}

// The CRC starts from 0 over the stored data.
uint16_t crcOf(const Bytes& data) { return crc16Update(0, data.data(), data.size()); }

}  // namespace

ExtHeader nameExt(const std::string& ansiName) { return {0x01, bytesOf(ansiName)}; }
ExtHeader directoryExt(const std::string& ansiDir) { return {0x02, bytesOf(ansiDir)}; }
// Two bytes: the attribute in the low byte, 0 in the high byte.
ExtHeader attributeExt(uint8_t attribute) { return {0x40, {attribute, 0}}; }
ExtHeader unicodeNameExt(const std::u16string& name) { return {0x44, utf16le(name)}; }
ExtHeader unicodeDirectoryExt(const std::u16string& dir) { return {0x45, utf16le(dir)}; }

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes patternBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(random());
  return out;
}

Bytes encodeMember(const Member& m) {
  if (m.method.size() != 5) throw std::invalid_argument("method identifiers have 5 bytes");
  // The optional overrides let a test write a size or CRC that disagrees with the data.
  const uint32_t originalSize = m.originalSize.value_or(static_cast<uint32_t>(m.data.size()));
  const uint16_t crc = m.crc.value_or(crcOf(m.data));
  Bytes out;
  if (m.level == 2 || m.level == 3) {
    std::vector<ExtHeader> ext;
    // The name header comes before all of m.ext.
    if (!m.name.empty()) ext.push_back(nameExt(m.name));
    ext.insert(ext.end(), m.ext.begin(), m.ext.end());
    put16(out, m.level == 3 ? 4 : 0);  // level 3: word size; level 2: total length, patched below
    for (char c : m.method) out.push_back(static_cast<uint8_t>(c));
    put32(out, static_cast<uint32_t>(m.data.size()));
    put32(out, originalSize);
    put32(out, m.rawTime);
    // A fixed 0x20 at offset 19; m.attribute is written only for levels 0 and 1.
    out.push_back(0x20);
    out.push_back(static_cast<uint8_t>(m.level));
    put16(out, crc);
    out.push_back(m.osId);
    // Offsets 24 to 27: the 24 fixed bytes end before it.
    if (m.level == 3) put32(out, 0);  // total length, patched below
    const Bytes chain = m.level == 3 ? extBytes32(ext) : extBytes(ext);
    out.insert(out.end(), chain.begin(), chain.end());
    while (out.size() < m.padLevel2To) out.push_back(0);
    if (m.level == 3) {
      // The level 3 total sits at offset 24 as two 16-bit halves, low half first.
      set16(out, 24, static_cast<uint32_t>(out.size()) & 0xFFFF);
      set16(out, 26, static_cast<uint32_t>(out.size()) >> 16);
    } else {
      set16(out, 0, static_cast<uint32_t>(out.size()));
    }
  } else {
    out.push_back(0);  // L, patched below
    out.push_back(0);  // checksum, never checked
    for (char c : m.method) out.push_back(static_cast<uint8_t>(c));
    const Bytes chain = m.level == 1 ? extBytes(m.ext) : Bytes{};
    // The chain's first length field lies inside the base header counted by L, so the rest of the
    // chain is counted in the packed size field along with the data.
    const uint32_t extendedBytes = m.level == 1 ? static_cast<uint32_t>(chain.size() - 2) : 0;
    put32(out, static_cast<uint32_t>(m.data.size()) + extendedBytes);
    put32(out, originalSize);
    put32(out, m.rawTime);
    out.push_back(m.attribute);
    out.push_back(static_cast<uint8_t>(m.level));
    // One byte holds the name length.
    out.push_back(static_cast<uint8_t>(m.name.size()));
    out.insert(out.end(), m.name.begin(), m.name.end());
    if (m.level == 0) {
      if (m.withCrc) put16(out, crc);
      // L excludes the L and checksum bytes: name "a.txt" with CRC gives 29 bytes, L = 27; an
      // empty name without CRC gives 22, L = 20.
      out[0] = static_cast<uint8_t>(out.size() - 2);
    } else {
      put16(out, crc);
      out.push_back(m.osId);
      // Level 1 with name "a.txt" has 30 bytes here, so L = 30, covering the 2-byte first length
      // that follows.
      out[0] = static_cast<uint8_t>(out.size());  // the first length field sits at L
      out.insert(out.end(), chain.begin(), chain.end());
    }
  }
  // The data follows the header unchanged.
  out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}

Bytes encodeArchive(const std::vector<Member>& members, bool endMark) {
  Bytes out;
  for (const Member& m : members) {
    const Bytes one = encodeMember(m);
    out.insert(out.end(), one.begin(), one.end());
  }
  if (endMark) out.push_back(0);
  return out;
}

Bytes fakeStub() {
  // 0x600 zero bytes; only the fields set below differ.
  Bytes image(0x600, 0);
  const auto put = [&image](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  image[0] = 'M', image[1] = 'Z';
  // Offset 0x3C holds where the PE signature starts: 0x80.
  put(0x3C, 0x80, 4);
  image[0x80] = 'P', image[0x81] = 'E';
  put(0x84 + 2, 2, 2);   // sections
  put(0x84 + 16, 0, 2);  // optional header size
  // With an optional header size of 0, the section table starts right after the 20-byte COFF
  // header; each entry has 40 bytes, raw size at +16 and raw offset at +20.
  const size_t sections = 0x84 + 20;
  put(sections + 16, 0x200, 4), put(sections + 20, 0x400, 4);            // .b: 0x400..0x600
  // Listed out of file order, so the end at 0x600 comes from the first entry, not the last.
  put(sections + 40 + 16, 0x200, 4), put(sections + 40 + 20, 0x200, 4);  // .a: 0x200..0x400
  return image;
}

Bytes emptySettingsBlock() { return Bytes{0}; }

void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Throws on a failed open or write, so a test cannot go on with a missing input.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

Bytes readFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector rather than an error.
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zolt-test-XXXXXX").string();
  // mkdtemp creates the folder and replaces XXXXXX in place, so pattern becomes the folder's path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Gives the owner full rights on the root before removal, for tests that take them away; the
  // error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  // A previous folder that no longer exists is ignored rather than thrown from a destructor.
  std::filesystem::current_path(previous_, ignored);
}

std::u16string utf16(const std::string& utf8) { return utf8ToUtf16(utf8.data(), utf8.size()); }

std::unique_ptr<ReadContext> openForReading(const std::filesystem::path& path) {
  auto file = std::make_unique<ReadContext>();
  // Opening is not checked here; the caller tests the result.
  file->openFile(path.u16string().c_str());
  return file;
}

std::unique_ptr<ReadContext> openBytes(const ScratchFolder& folder, const std::string& name, const Bytes& bytes) {
  writeFileBytes(folder.path() / name, bytes);
  return openForReading(folder.path() / name);
}

}  // namespace lzhtest

namespace lzhtest {

std::vector<std::string> treeSnapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Relative paths with forward slashes, so lines compare the same across platforms.
    const std::string line = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      // Folders end with a slash and carry no content or stats.
      out.push_back(line + "/");
      continue;
    }
    struct stat info {};
    stat(entry.path().c_str(), &info);
    const Bytes bytes = readFileBytes(entry.path());
    // Permission bits are written in decimal: mode 0644 appears as 420; mtime is in whole seconds.
    out.push_back(line + " " + std::string(bytes.begin(), bytes.end()) + " " + std::to_string(info.st_mode & 0777) +
                  " " + std::to_string(info.st_mtime));
  }
  // Sorted, so the order of directory iteration does not matter.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace lzhtest
