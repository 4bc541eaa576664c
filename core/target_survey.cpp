#include "core/target_survey.h"

#include <new>

#include "platform/characters.h"

namespace {

#ifdef _WIN32
constexpr bool kNamesIgnoreCase = true;
#else
constexpr bool kNamesIgnoreCase = false;
#endif

uint32_t hashOf(const WideString& key) {
  uint32_t hash = 2166136261u;  // FNV-1a over the code units
  for (const char16_t* p = key.c_str(); *p != 0; ++p) hash = (hash ^ *p) * 16777619u;
  return hash;
}

// The first units of text.
WideString prefixOf(const WideString& text, uint32_t units) {
  WideString prefix(text);
  prefix.resizeZeroed(units + 1);
  return prefix;
}

// The folder that holds path: everything before its last part ("" for a part of the
// destination itself).
WideString parentOf(const WideString& path) {
  uint32_t cut = path.length();
  while (cut > 0 && isPathSeparator(*path.charAt(cut - 1))) --cut;
  while (cut > 0 && !isPathSeparator(*path.charAt(cut - 1))) --cut;
  return prefixOf(path, cut > 0 ? cut - 1 : 0);
}

}  // namespace

// An open-addressing table from key to state: the survey asks it once per member, so it
// must not cost more than the listing it saves.
struct TargetSurvey::Table {
  struct Slot {
    WideString key;  // no text: empty slot
    TargetState state;
    bool listed = false;  // a folder whose entries are in the table
    uint32_t tag = 0;
  };
  std::unique_ptr<Slot[]> slots;
  uint32_t capacity = 0;
  uint32_t used = 0;

  Slot& find(const WideString& key) {
    if (capacity == 0 || 4 * (used + 1) > 3 * capacity) grow();
    uint32_t i = hashOf(key) & (capacity - 1);
    while (slots[i].key.hasText() && !slots[i].key.equals(key.c_str())) i = (i + 1) & (capacity - 1);
    if (!slots[i].key.hasText()) {
      slots[i].key = key;
      ++used;
    }
    return slots[i];
  }

  void grow() {
    const uint32_t oldCapacity = capacity;
    std::unique_ptr<Slot[]> old = static_cast<std::unique_ptr<Slot[]>&&>(slots);
    capacity = oldCapacity == 0 ? 256 : oldCapacity * 2;
    slots.reset(new Slot[capacity]);
    used = 0;
    for (uint32_t i = 0; i < oldCapacity; ++i) {
      if (!old[i].key.hasText()) continue;
      uint32_t at = hashOf(old[i].key) & (capacity - 1);
      while (slots[at].key.hasText()) at = (at + 1) & (capacity - 1);
      slots[at].key = static_cast<WideString&&>(old[i].key);
      slots[at].state = old[i].state;
      slots[at].listed = old[i].listed;
      slots[at].tag = old[i].tag;
      ++used;
    }
  }
};

TargetSurvey::TargetSurvey(const WideString& base) : base_(base), table_(new Table) {}
TargetSurvey::~TargetSurvey() = default;

WideString TargetSurvey::keyOf(const WideString& path) {
  WideString key(path);
  const uint32_t n = key.length();
  for (uint32_t i = 0; i < n; ++i) {
    char16_t& c = *key.charAt(i);
    if (isPathSeparator(c)) c = u'/';
    if (kNamesIgnoreCase) c = asciiUpper(c);
  }
  // A folder entry's final separator names the folder itself.
  return n > 0 && *key.charAt(n - 1) == u'/' ? prefixOf(key, n - 1) : key;
}

namespace {
struct ListingContext {
  TargetSurvey* survey;
  WideString prefix;  // the folder's path and "/"
};
}  // namespace

void TargetSurvey::listFolder(const WideString& folderKey, const WideString& folder) {
  WideString onDisk(base_);
  onDisk.append(folder);
  if (onDisk.isEmpty()) onDisk.assign(u".");
  ListingContext context{this, WideString(folder)};
  if (!context.prefix.isEmpty()) context.prefix.ensureTrailingChar(u'/');
  // A folder that cannot be listed is taken as empty: what the run then creates there
  // fails where it would have failed anyway, with the system's reason.
  platform::listFolder(
      onDisk.c_str(),
      [](void* raw, const platform::FolderEntry& entry) {
        auto& listing = *static_cast<ListingContext*>(raw);
        WideString path(listing.prefix);
        path.appendText(entry.name);
        listing.survey->note(path, entry.attributes, entry.size);
      },
      &context);
  table_->find(folderKey).listed = true;
}

TargetState TargetSurvey::stateOf(const WideString& path) {
  const WideString key = keyOf(path);
  if (key.isEmpty()) {
    // The destination itself: it exists once the run is under way.
    TargetState state;
    state.attributes = platform::ATTRIBUTE_DIRECTORY;
    return state;
  }
  const WideString parent = parentOf(key);
  if (!table_->find(parent).listed) {
    // Only a folder that exists has entries to list: below one that does not, nothing does.
    const WideString folder = parentOf(path);
    if (parent.isEmpty() || stateOf(folder).isFolder()) listFolder(parent, folder);
    table_->find(parent).listed = true;
  }
  return table_->find(key).state;
}

void TargetSurvey::note(const WideString& path, uint32_t attributes, uint64_t size) {
  Table::Slot& slot = table_->find(keyOf(path));
  slot.state.attributes = attributes;
  slot.state.size = size;
}

void TargetSurvey::noteCreatedFolder(const WideString& path) {
  Table::Slot& slot = table_->find(keyOf(path));
  slot.state.attributes = platform::ATTRIBUTE_DIRECTORY;
  slot.state.size = 0;
  slot.listed = true;  // new and empty: nothing to list
}

uint32_t TargetSurvey::tagOf(const WideString& path) { return table_->find(keyOf(path)).tag; }
void TargetSurvey::setTag(const WideString& path, uint32_t tag) { table_->find(keyOf(path)).tag = tag; }
