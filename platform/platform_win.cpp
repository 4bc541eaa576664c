// The platform layer on Windows: each operation is the Win32 call of the same job. wchar_t
// is 16 bits here, so the engine's UTF-16 text is handed over as it is.
#include <windows.h>
#include <shlobj.h>
#include <sys/utime.h>
#include <time.h>

#include "platform/characters.h"
#include "platform/platform.h"
#include "platform/win32_scoped.h"

namespace platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
wchar_t* wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }

HANDLE toHandle(FileHandle h) { return reinterpret_cast<HANDLE>(h); }


// Win32 resolves a path without a prefix only when its full form fits in MAX_PATH (a folder
// to be created: in 248 units, room for an 8.3 name in it). A longer path is handed over as
// \\?\<full path>: the prefix lifts the limit to 32767 units but also turns off the system's
// own clean-up, so "/" becomes "\" and "." components are dropped here.
// Member paths reach this point already made safe, so ".." does not occur; a path that still
// holds one, or a long UNC path, fails as too long rather than being resolved by hand.
class SystemPath {
 public:
  explicit SystemPath(const char16_t* path, uint32_t limit = MAX_PATH_UNITS) : path_(wide(path)) {
    uint32_t length = 0;
    while (path[length] != 0) ++length;
    const bool prefixed = length >= 4 && isPathSeparator(path[0]) && isPathSeparator(path[1]) && path[2] == u'?';
    const bool driveAbsolute = length >= 3 && path[1] == u':' && isPathSeparator(path[2]);
    const bool rooted = length >= 1 && isPathSeparator(path[0]);
    if (prefixed) return;
    wchar_t current[MAX_PATH_UNITS];
    DWORD currentLength = 0;
    if (!driveAbsolute) {
      currentLength = GetCurrentDirectoryW(MAX_PATH_UNITS, current);
      if (currentLength == 0 || currentLength >= MAX_PATH_UNITS) return;  // the system reports it
    }
    if (currentLength + 1 + length + 1 <= limit) return;
    if (rooted || (length >= 2 && path[1] == u':' && !driveAbsolute) || !buildExtended(current, currentLength, path)) {
      path_ = nullptr;
    }
  }
  ~SystemPath() { delete[] extended_; }
  SystemPath(const SystemPath&) = delete;
  SystemPath& operator=(const SystemPath&) = delete;

  // The path to hand to Win32, or null (last error set) when it cannot be expressed.
  const wchar_t* get() const {
    if (path_ == nullptr) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return path_;
  }

 private:
  bool buildExtended(const wchar_t* base, DWORD baseLength, const char16_t* path) {
    uint32_t length = 0;
    while (path[length] != 0) ++length;
    const uint32_t capacity = 4 + baseLength + 1 + length + 1;
    if (capacity >= LONGEST_PATH_UNITS) return false;
    extended_ = new wchar_t[capacity];
    uint32_t at = 0;
    for (const wchar_t* p = L"\\\\?\\"; *p; ++p) extended_[at++] = *p;
    for (DWORD i = 0; i < baseLength; ++i) extended_[at++] = base[i];
    if (baseLength > 0 && extended_[at - 1] != L'\\') extended_[at++] = L'\\';
    // Copy component by component: "." disappears, ".." cannot be expressed.
    uint32_t i = 0;
    while (i < length) {
      uint32_t end = i;
      while (end < length && !isPathSeparator(path[end])) ++end;
      const uint32_t size = end - i;
      if (size == 2 && path[i] == u'.' && path[i + 1] == u'.') return false;
      if (size > 0 && !(size == 1 && path[i] == u'.')) {
        if (extended_[at - 1] != L'\\') extended_[at++] = L'\\';
        for (uint32_t k = i; k < end; ++k) extended_[at++] = static_cast<wchar_t>(path[k]);
      }
      if (end < length && end + 1 == length) extended_[at++] = L'\\';  // keep a trailing separator
      i = end + 1;
    }
    extended_[at] = 0;
    path_ = extended_;
    return true;
  }

  const wchar_t* path_;
  wchar_t* extended_ = nullptr;
};

}  // namespace

FileHandle openFile(const char16_t* path, uint32_t access, uint32_t shareMode, uint32_t disposition,
                    uint32_t flags) {
  const SystemPath systemPath(path);
  if (systemPath.get() == nullptr) return kInvalidHandle;
  HANDLE h = CreateFileW(systemPath.get(), access, shareMode, nullptr, disposition, flags, nullptr);
  return reinterpret_cast<FileHandle>(h);
}

int32_t readFileAt(FileHandle h, uint64_t offset, void* buffer, uint32_t count) {
  if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
  // On a handle opened for synchronous access the offset in the OVERLAPPED structure says
  // where to read, and the call still waits for the bytes: no file pointer is set first, so
  // no reader depends on where another left it.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(toHandle(h), buffer, count, &got, &at)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return static_cast<int32_t>(got);
}

bool writeFile(FileHandle h, const void* buffer, uint32_t count) {
  DWORD written = 0;
  if (!WriteFile(toHandle(h), buffer, count, &written, nullptr)) return false;
  if (written != count) {
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  return true;
}

void closeFile(FileHandle h) { CloseHandle(toHandle(h)); }

bool fileSize(FileHandle h, uint64_t* size) {
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(toHandle(h), &bytes)) return false;
  *size = static_cast<uint64_t>(bytes.QuadPart);
  return true;
}

bool deleteFile(const char16_t* path) {
  const SystemPath systemPath(path);
  return systemPath.get() != nullptr && DeleteFileW(systemPath.get()) != 0;
}

// GetFileAttributesExW serves both getFileAttributes and fileSizeAt: one import, not two.
bool attributeData(const char16_t* path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  const SystemPath systemPath(path);
  return systemPath.get() != nullptr && GetFileAttributesExW(systemPath.get(), GetFileExInfoStandard, &data);
}

bool replaceFile(const char16_t* from, const char16_t* to) {
  // Windows refuses to replace a read-only file; Wine replaces it. Asked first, it is refused
  // on both, with Windows' error.
  const uint32_t attributes = getFileAttributes(to);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const SystemPath fromPath(from), toPath(to);
  return fromPath.get() != nullptr && toPath.get() != nullptr &&
         MoveFileExW(fromPath.get(), toPath.get(), MOVEFILE_REPLACE_EXISTING) != 0;
}

uint32_t getFileAttributes(const char16_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return attributeData(path, data) ? data.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

// CreateDirectoryW's own limit for a path without the prefix.
constexpr uint32_t kFolderPathUnits = 248;

bool createDirectory(const char16_t* path) {
  const SystemPath systemPath(path, kFolderPathUnits);
  return systemPath.get() != nullptr && CreateDirectoryW(systemPath.get(), nullptr) != 0;
}

bool setFileTimes(const char16_t* path, int64_t unixTime) {
  __utimbuf64 times;
  times.actime = unixTime;
  times.modtime = unixTime;
  const SystemPath systemPath(path);
  return systemPath.get() != nullptr && _wutime64(systemPath.get(), &times) == 0;
}

bool fileSizeAt(const char16_t* path, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!attributeData(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool freeDiskSpace(const char16_t* folder, uint64_t* bytes) {
  const SystemPath systemPath(folder);
  ULARGE_INTEGER available;
  if (systemPath.get() == nullptr || !GetDiskFreeSpaceExW(systemPath.get(), &available, nullptr, nullptr)) return false;
  *bytes = available.QuadPart;
  return true;
}

uint32_t getCurrentDirectory(char16_t* buffer, uint32_t capacity) {
  return GetCurrentDirectoryW(capacity, wide(buffer));
}

bool setCurrentDirectory(const char16_t* path) { return SetCurrentDirectoryW(wide(path)) != 0; }

uint32_t lastError() { return GetLastError(); }
void setLastError(uint32_t code) { SetLastError(code); }
bool isAlreadyExistsError(uint32_t code) { return code == ERROR_ALREADY_EXISTS; }
uint32_t pathTooLongError() { return ERROR_FILENAME_EXCED_RANGE; }

uint32_t systemErrorText(uint32_t code, char16_t* buffer, uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), wide(buffer), capacity, nullptr);
  if (length == 0) {
    buffer[0] = 0;
    return 0;
  }
  while (length > 0 && (buffer[length - 1] == u'\r' || buffer[length - 1] == u'\n')) --length;
  buffer[length] = 0;
  return length;
}

uint32_t ansiToWide(const char* text, char16_t* out, uint32_t capacity, uint32_t codePage) {
  // Without MB_ERR_INVALID_CHARS an undefined byte becomes the code page's default
  // character instead of failing the whole name.
  const int n = MultiByteToWideChar(codePage, 0, text, -1, wide(out), static_cast<int>(capacity));
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

int32_t timezoneOffsetSeconds() {
  // msvcrt.dll, which mingw-w64 links against, has no _get_timezone; the _timezone variable
  // it exports holds the same value after _tzset.
  _tzset();
  return static_cast<int32_t>(_timezone);
}

uint32_t moduleFileName(char16_t* buffer, uint32_t capacity) {
  return GetModuleFileNameW(nullptr, wide(buffer), capacity);
}

uint64_t availablePhysicalMemory() {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullAvailPhys;
}

bool shellFolderPath(int csidl, char16_t* buffer, uint32_t capacity) {
  PIDLIST_ABSOLUTE located = nullptr;
  if (FAILED(SHGetFolderLocation(nullptr, csidl, nullptr, 0, &located)) || located == nullptr) return false;
  const ScopedItemList items(located);
  return SHGetPathFromIDListEx(items.get(), wide(buffer), capacity, GPFIDL_DEFAULT) != FALSE;
}

void shellNotifyCreated(const char16_t* path) { SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, wide(path), nullptr); }


bool moveFile(const char16_t* from, const char16_t* to) {
  const SystemPath fromPath(from), toPath(to);
  return fromPath.get() != nullptr && toPath.get() != nullptr && MoveFileExW(fromPath.get(), toPath.get(), 0) != 0;
}

bool deleteAtRestart(const char16_t* path) {
  const SystemPath systemPath(path);
  return systemPath.get() != nullptr && MoveFileExW(systemPath.get(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool removeFolder(const char16_t* path) {
  const SystemPath systemPath(path);
  return systemPath.get() != nullptr && RemoveDirectoryW(systemPath.get()) != 0;
}

bool flushFile(FileHandle h) { return FlushFileBuffers(toHandle(h)) != 0; }

bool setFileAttributes(const char16_t* path, uint32_t attributes) {
  const SystemPath systemPath(path);
  const DWORD kept = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE);
  return systemPath.get() != nullptr && SetFileAttributesW(systemPath.get(), kept ? kept : FILE_ATTRIBUTE_NORMAL) != 0;
}

// GetFileAttributesExW reports the attributes of a reparse point itself, never of its target.
uint32_t itemAttributes(const char16_t* path) { return getFileAttributes(path); }

bool listFolder(const char16_t* folder, FolderVisitor visit, void* context) {
  uint32_t length = 0;
  while (folder[length] != 0) ++length;
  char16_t* pattern = new char16_t[length + 3];
  for (uint32_t i = 0; i < length; ++i) pattern[i] = folder[i];
  uint32_t at = length;
  if (at > 0 && !isPathSeparator(pattern[at - 1])) pattern[at++] = u'\\';
  pattern[at++] = u'*';
  pattern[at] = 0;
  const SystemPath systemPath(pattern);
  WIN32_FIND_DATAW data;
  HANDLE search = systemPath.get() == nullptr
                      ? INVALID_HANDLE_VALUE
                      : FindFirstFileExW(systemPath.get(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
  delete[] pattern;
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    const FolderEntry entry{reinterpret_cast<const char16_t*>(name), data.dwFileAttributes,
                            (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
    visit(context, entry);
  } while (FindNextFileW(search, &data));
  const DWORD error = GetLastError();
  FindClose(search);
  SetLastError(error);
  return error == ERROR_NO_MORE_FILES;
}

uint32_t clusterSize(const char16_t* folder) {
  const SystemPath systemPath(folder);
  if (systemPath.get() == nullptr) return 0;
  wchar_t root[MAX_PATH_UNITS];
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetVolumePathNameW(systemPath.get(), root, MAX_PATH_UNITS) ||
      !GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
    return 0;
  }
  return sectorsPerCluster * bytesPerSector;
}

bool isSharingViolation(uint32_t code) { return code == ERROR_SHARING_VIOLATION; }

#ifdef ZOLT_TEST_HOOKS
void testPause(const char* point) {
  char wanted[64];
  const DWORD n = GetEnvironmentVariableA("ZOLT_PAUSE_AT", wanted, sizeof wanted);
  if (n == 0 || n >= sizeof wanted || lstrcmpA(wanted, point) != 0) return;
  char marker[MAX_PATH_UNITS];
  const DWORD m = GetEnvironmentVariableA("ZOLT_PAUSE_FILE", marker, sizeof marker);
  if (m > 0 && m < sizeof marker) {
    CloseHandle(CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  Sleep(INFINITE);
}
#endif

}  // namespace platform
