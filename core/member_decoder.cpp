/*
 * Connects one member's packed data to the decoders. ArchiveSource hands them the archive's bytes
 * from the data offset on, and MemberOutput writes their output to the file and reports progress
 * to the run.
 */
#include "core/member_decoder.h"

#include "platform/platform.h"

int64_t ArchiveSource::read(uint8_t* buffer, size_t count) {
  const int64_t got = archive_.readAt(offset_, buffer, count);
  // Moves on only by the bytes actually read, so a short read resumes where it stopped; a result
  // of 0 or below moves nothing.
  if (got > 0) offset_ += static_cast<uint64_t>(got);
  return got;
}

bool MemberOutput::write(const uint8_t* bytes, size_t count) {
  if (file_.write(bytes, static_cast<uint32_t>(count))) return true;
  // Kept for systemError, read after the decoder sees false.
  error_ = platform::lastError();
  return false;
}

DecodeResult decodeMember(ExtractionRun& run, const ReadContext& archive, uint64_t dataOffset, FileObject& output,
                          uint64_t originalSize, uint64_t packedSize, int methodNumber) {
  ArchiveSource source(archive, dataOffset);
  MemberOutput sink(run, output);
  return decodeFromSource(methodNumber, source, packedSize, originalSize, sink, platform::availablePhysicalMemory());
}
