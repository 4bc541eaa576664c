#include "core/free_space.h"

#include "core/app.h"
#include "core/member_kind.h"
#include "core/member_walk.h"
#include "core/output_paths.h"
#include "core/target_survey.h"
#include "platform/characters.h"
#include "platform/platform.h"

namespace {

// The folder itself, or the nearest parent that exists (a relative name with none: the
// current directory): GetDiskFreeSpaceExW and statvfs need an existing folder.
bool existingFolderNear(const WideString& destination, WideString& existing) {
  WideString folder(destination.isEmpty() ? u"." : destination.c_str());
  for (;;) {
    if (platform::isFolder(folder.c_str())) {
      existing = folder;
      return true;
    }
    // Drop the last part. A root ("C:\", "/") keeps its separator; a drive that is not there
    // ends the search.
    const char16_t* text = folder.c_str();
    uint32_t end = folder.length();
    while (end > 0 && isPathSeparator(text[end - 1])) --end;
    if (end > 0 && text[end - 1] == u':') return false;
    while (end > 0 && !isPathSeparator(text[end - 1])) --end;
    if (end == 0) {
      if (folder.equals(u".")) return false;
      folder.assign(u".");
      continue;
    }
    uint32_t keep = end - 1;  // without the separator
    while (keep > 0 && isPathSeparator(text[keep - 1])) --keep;
    if (keep == 0 || text[keep - 1] == u':') keep = end;
    WideString parent;
    parent.resizeZeroed(keep + 1);
    for (uint32_t i = 0; i < keep; ++i) *parent.charAt(i) = text[i];
    folder = parent;
  }
}

// A size in MB with one decimal, rounded up or down.
void appendMegabytes(WideString& text, uint64_t bytes, bool roundUp) {
  constexpr uint64_t kTenth = 1000 * 1000 / 10;
  const uint64_t tenths = roundUp ? (bytes + kTenth - 1) / kTenth : bytes / kTenth;
  text.appendNumber(tenths / 10);
  text.appendChar(u'.');
  text.appendChar(static_cast<char16_t>(u'0' + tenths % 10));
  text.appendText(u" MB");
}

}  // namespace

SpaceNeed measureSpaceNeed(SfxApp& app, const WideString& destination) {
  SpaceNeed need;
  WideString existing;
  const bool found = existingFolderNear(destination, existing);
  const uint32_t cluster = found ? platform::clusterSize(existing.c_str()) : 0;
  SpaceCount count(cluster);
  {
    // Folders are counted once each, by their path: a table with no listing behind it.
    TargetSurvey folders{WideString(u"")};
    LzhHeader header;
    forEachMember(
        app, header,
        [&](const LzhHeader& member) {
          const MemberKind kind = classifyMember(member).kind;
          if (kind != MemberKind::file && kind != MemberKind::folder) return true;
          WideString path(member.path);
          makeSafeMemberPath(path);
          if (kind == MemberKind::file) {
            count.addFile(member.originalSize, path.length());
            // The folder a file goes into: a directory entry of its own, or the part of its
            // path before the name.
            uint32_t cut = path.length();
            while (cut > 0 && !isPathSeparator(*path.charAt(cut - 1))) --cut;
            if (cut == 0) return true;
            path.resizeZeroed(cut);
          }
          // Each folder once; folders above it without members or entries of their own are
          // few, and a cluster each of the margin.
          if (folders.tagOf(path) == 0) {
            folders.setTag(path, 1);
            count.addFolder(path.length());
          }
          return true;
        },
        HeaderRejections::quiet);
  }
  need.needed = count.needed();
  need.known = found && platform::freeDiskSpace(existing.c_str(), &need.available);
  return need;
}

WideString diskSpaceText(const RunTexts& texts, const SpaceNeed& need) {
  WideString text(texts[Text::notEnoughSpace]);
  text.appendText(texts[Text::spaceNeeded]);
  appendMegabytes(text, need.needed, true);
  text.appendText(texts[Text::spaceFree]);
  appendMegabytes(text, need.available, false);
  return text;
}
