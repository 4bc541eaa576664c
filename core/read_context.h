// ReadContext: where the reader gets the bytes of an archive (a self-extracting file, a
// journal, an install record): a file or a buffer in memory, read at explicit offsets.
// Nothing keeps a file position, so no reader depends on where another one stopped, and the
// fuzzers and tests hand their bytes over without writing a file. The file is read, never
// mapped: a file cut while it is mapped ends the process (SIGBUS, EXCEPTION_IN_PAGE_ERROR),
// where a read fails and the failure is reported.
//
// The context also holds the code page of the ANSI names its archive carries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

class ReadContext {
 public:
  ReadContext() = default;
  ReadContext(const ReadContext&) = delete;
  ReadContext& operator=(const ReadContext&) = delete;
  ~ReadContext() { close(); }

  // Reads from bytes[0 .. size), which are not copied and must outlive the context.
  // (Inline: the stub, which reads files only, then carries none of it.)
  void useMemory(const uint8_t* bytes, size_t size) {
    close();
    memory_ = bytes;
    memorySize_ = bytes == nullptr ? 0 : size;
    inMemory_ = true;
  }
  // Opens the file read-only, others may read it too. False, with the system's error as the
  // last error, when it cannot be opened.
  bool openFile(const char16_t* path);
  bool isOpen() const { return inMemory_ || platform::isOpen(file_); }

  // Up to count bytes at offset: the number read (fewer only at the end of the data), -1
  // when the read fails or nothing is open.
  int64_t readAt(uint64_t offset, void* buffer, size_t count) const;
  // The size of the data; -1 when unknown.
  int64_t size() const;

  // The code page of ANSI names: 0 is the system's ANSI code page on Windows and 932
  // (Shift_JIS) on POSIX.
  uint32_t codePage() const { return codePage_; }
  void setCodePage(uint32_t codePage) { codePage_ = codePage; }

 private:
  void close();

  const uint8_t* memory_ = nullptr;
  size_t memorySize_ = 0;
  bool inMemory_ = false;
  platform::FileHandle file_ = platform::kNullHandle;
  uint32_t codePage_ = 0;
};
