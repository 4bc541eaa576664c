// The one way through an archive: member headers in turn from the archive's start, the next
// header found right behind each member's packed data. The run, the payload check and the
// zsfx read commands all walk with it, so that how the next header is found is decided here
// alone.
#pragma once

#include <cstdint>

#include "core/app.h"
#include "core/lzh_header.h"

enum class WalkEnd {
  endOfArchive,  // the end mark
  endOfFile,     // the file ended where a header would begin: no end mark
  rejected,      // a header was damaged, truncated or of an unknown kind
  stopped,       // the visitor asked to stop
  outOfRange,    // a member's packed size points past any offset a file can have
};

// Where the header after member begins: behind its packed data. The run never relies on
// where the decoder stopped reading: it may have read ahead, or stopped early. The packed
// size is unsigned: members of 2 GiB and more lie ahead, not behind. False when that offset
// lies beyond any a file can have.
bool nextHeaderOffset(const LzhHeader& member, uint64_t* next);

// Called with each member header (header.dataOffset: where its packed data begins); false
// stops the walk.
class MemberVisitor {
 public:
  virtual bool visit(LzhHeader& header) = 0;

 protected:
  ~MemberVisitor() = default;
};

// Reads each member header from the archive's start (app.archiveStart) on into header and
// calls visitor.visit(header). A rejected header is shown through the application's observer
// unless rejections is quiet.
WalkEnd walkMembers(SfxApp& app, LzhHeader& header, MemberVisitor& visitor,
                    HeaderRejections rejections = HeaderRejections::shown);

// walkMembers with a lambda (or any callable) as the visitor. The walk itself is compiled
// once; only the call into the visitor is made per caller.
template <typename Visit>
WalkEnd forEachMember(SfxApp& app, LzhHeader& header, Visit&& visit,
                      HeaderRejections rejections = HeaderRejections::shown) {
  struct Adapter final : MemberVisitor {
    explicit Adapter(Visit& function) : function_(function) {}
    bool visit(LzhHeader& member) override { return function_(member); }
    Visit& function_;
  } adapter(visit);
  return walkMembers(app, header, adapter, rejections);
}
