/*
 * Walks the members in turn: readHeader reads each header, the visitor sees it, and the next
 * header is looked for right behind that member's packed data. The walk stops at an end mark, the
 * end of the file, a rejected header, the visitor's stop or an impossible offset.
 */
#include "core/member_walk.h"

#include <cstdint>

bool nextHeaderOffset(const LzhHeader& member, uint64_t* next) {
  // A packed size beyond any file position names no next header.
  if (member.packedSize > static_cast<uint64_t>(INT64_MAX) - member.dataOffset) return false;
  *next = member.dataOffset + member.packedSize;
  return true;
}

WalkEnd walkMembers(SfxApp& app, LzhHeader& header, MemberVisitor& visitor, HeaderRejections rejections) {
  uint64_t offset = static_cast<uint64_t>(app.archiveStart);
  for (;;) {
    switch (readHeader(app, offset, header, rejections)) {
      case HeaderStatus::member: break;
      case HeaderStatus::endOfArchive: return WalkEnd::endOfArchive;
      case HeaderStatus::endOfFile: return WalkEnd::endOfFile;
      case HeaderStatus::rejected:
      // readHeader never returns needMore; it counts as rejected so that every status is handled.
      case HeaderStatus::needMore: return WalkEnd::rejected;
    }
    if (!visitor.visit(header)) return WalkEnd::stopped;
    if (!nextHeaderOffset(header, &offset)) return WalkEnd::outOfRange;
  }
}
