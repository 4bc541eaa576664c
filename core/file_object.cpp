/*
 * Passes each FileObject operation to the platform file calls on its one handle, checking first
 * that the handle is open.
 */
#include "core/file_object.h"

void FileObject::open(const char16_t* path, uint32_t access, uint32_t shareMode, uint32_t disposition,
                      uint32_t flags) {
  // Any handle already held is closed first, so reopening the same object does not leave it open.
  close();
  handle_ = platform::openFile(path, access, shareMode, disposition, flags);
}

bool FileObject::write(const void* buffer, uint32_t count) {
  if (!isOpen()) return false;
  return platform::writeFile(handle_, buffer, count);
}

int64_t FileObject::size() const {
  uint64_t bytes = 0;
  if (!isOpen() || !platform::fileSize(handle_, &bytes)) return -1;
  return static_cast<int64_t>(bytes);
}

void FileObject::close() {
  if (!isOpen()) return;
  platform::closeFile(handle_);
  handle_ = platform::kNullHandle;
}
