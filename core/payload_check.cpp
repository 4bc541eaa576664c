#include "core/payload_check.h"

#include <cstring>
#include <memory>

#include "core/app.h"
#include "core/crc32.h"
#include "core/lzh_format.h"
#include "core/member_walk.h"
#include "core/output_paths.h"
#include "core/temporary_name.h"

namespace {

// Reads [from, to] of the file through a buffer; false when a read falls short.
bool crcOfRange(const ReadContext& file, int64_t from, int64_t to, uint32_t& crc) {
  constexpr uint32_t kChunk = 256 * 1024;
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
  crc = 0;
  auto at = static_cast<uint64_t>(from);
  for (int64_t left = to - from + 1; left > 0;) {
    const uint32_t n = left < kChunk ? static_cast<uint32_t>(left) : kChunk;
    if (file.readAt(at, buffer.get(), n) != static_cast<int64_t>(n)) return false;
    crc = crc32Update(crc, buffer.get(), n);
    at += n;
    left -= n;
  }
  return true;
}

// The trailer behind the end mark, if it is there: true and its CRC in *stored.
bool readTrailer(const ReadContext& file, int64_t endMark, uint32_t* stored) {
  uint8_t trailer[PAYLOAD_TRAILER_SIZE];
  if (file.readAt(static_cast<uint64_t>(endMark) + 1, trailer, PAYLOAD_TRAILER_SIZE) != PAYLOAD_TRAILER_SIZE ||
      std::memcmp(trailer, PAYLOAD_TRAILER_MARK, sizeof PAYLOAD_TRAILER_MARK) != 0) {
    return false;
  }
  *stored = le32(trailer + sizeof PAYLOAD_TRAILER_MARK);
  return true;
}

}  // namespace

void surveyPayload(SfxApp& app, PayloadSurvey& survey) {
  survey = PayloadSurvey();
  const ReadContext& file = app.archive;
  const int64_t fileSize = file.size();
  if (fileSize < 0) {
    survey.problem = PayloadProblem::readFailed;
    return;
  }
  int64_t nextHeader = app.archiveStart;
  LzhHeader header;
  const WalkEnd end = forEachMember(
      app, header,
      [&](const LzhHeader& member) {
        ++survey.members;
        survey.member.assign(member.path);
        const auto dataStart = static_cast<int64_t>(member.dataOffset);
        // The packed data must lie inside the file: the run would otherwise stop half-way.
        if (dataStart > fileSize || member.packedSize > static_cast<uint64_t>(fileSize - dataStart)) {
          survey.problem = PayloadProblem::dataPastEnd;
          return false;
        }
        nextHeader = dataStart + static_cast<int64_t>(member.packedSize);
        WideString path(member.path);
        makeSafeMemberPath(path);
        survey.takenSuffixes |= suffixesEndingPath(path);
        survey.totalBytes += member.originalSize;
        if (member.originalSize > survey.largestMember) survey.largestMember = member.originalSize;
        return true;
      },
      HeaderRejections::quiet);
  switch (end) {
    case WalkEnd::endOfArchive:
      survey.endMark = nextHeader;
      break;
    case WalkEnd::endOfFile:
      survey.problem = PayloadProblem::noEndMark;
      break;
    case WalkEnd::rejected:
      survey.problem = PayloadProblem::damagedHeader;
      break;
    case WalkEnd::stopped:
      break;  // the problem is set
    case WalkEnd::outOfRange:
      survey.problem = PayloadProblem::dataPastEnd;
      break;
  }
  if (survey.problem == PayloadProblem::none) survey.member.clear();

  // Flipped bits in a download of the right length hide in the packed data, where only the
  // member's CRC would find them, after the members before it were written.
  uint32_t stored = 0;
  if (survey.endMark >= 0 && readTrailer(file, survey.endMark, &stored)) {
    survey.hasChecksum = true;
    uint32_t crc = 0;
    if (!crcOfRange(file, app.payloadStart, survey.endMark, crc)) {
      survey.problem = PayloadProblem::readFailed;
    } else if (crc != stored) {
      survey.problem = PayloadProblem::checksumMismatch;
    }
  }
}
