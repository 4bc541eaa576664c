// The destination as it is before a run, taken once: each folder the archive writes into is
// listed once (one listing, not one call per member), and every later question, whether a
// target exists, is a folder or read-only, how large it is, whether a temporary name is free,
// is answered from that listing. The stage, the commit and the free-space count use it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/wide_string.h"
#include "platform/platform.h"

struct TargetState {
  uint32_t attributes = platform::INVALID_ATTRIBUTES;  // as platform::itemAttributes
  uint64_t size = 0;
  bool exists() const { return attributes != platform::INVALID_ATTRIBUTES; }
  bool isFolder() const { return exists() && (attributes & platform::ATTRIBUTE_DIRECTORY) != 0; }
  bool readOnly() const { return exists() && (attributes & platform::ATTRIBUTE_READONLY) != 0; }
};

// Paths are relative to the destination; "/" and "\" both separate. Names compare as the
// system compares them: without regard to ASCII case on Windows, exactly elsewhere.
class TargetSurvey {
 public:
  // base: the destination folder with a final separator (or empty for the current directory).
  explicit TargetSurvey(const WideString& base);
  ~TargetSurvey();
  TargetSurvey(const TargetSurvey&) = delete;
  TargetSurvey& operator=(const TargetSurvey&) = delete;

  // The state of the item at path; its folder is listed the first time it is asked about.
  TargetState stateOf(const WideString& path);
  // What stands at path from now on (a listed entry, a file the run stages), so that later
  // questions see it.
  void note(const WideString& path, uint32_t attributes, uint64_t size = 0);
  // A folder the run creates: it exists, and holds nothing.
  void noteCreatedFolder(const WideString& path);

  // A number the caller keeps with a path (0 until set): the run's index of the file that
  // goes there, so that two members of one name share it.
  uint32_t tagOf(const WideString& path);
  void setTag(const WideString& path, uint32_t tag);

  // The key a path is compared by: separators as "/", ASCII upper case where names ignore it.
  static WideString keyOf(const WideString& path);

 private:
  struct Table;
  void listFolder(const WideString& folderKey, const WideString& folder);

  WideString base_;
  std::unique_ptr<Table> table_;
};
