// The platform layer on Linux and other POSIX systems.
//
// The engine speaks Win32: CreateFileW dispositions, GetLastError codes, "\" as a path
// separator. Here those semantics are emulated so that a run on Linux builds the same tree
// and fails in the same places as the stub on Windows:
// - paths arrive as UTF-16 and go to the OS as UTF-8, with every "\" turned into "/";
// - error codes are errno values, kept per thread like GetLastError (errno itself is
//   clobbered too easily by the library calls that follow a failure);
// - ANSI names are converted with iconv from a chosen code page (932, Shift_JIS, unless set).
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/platform.h"
#include "platform/utf8.h"

namespace platform {
namespace {

thread_local uint32_t t_lastError = 0;

uint32_t failWith(int code) {
  t_lastError = static_cast<uint32_t>(code);
  return t_lastError;
}

// UTF-16 path to the UTF-8 name the OS takes; "\" separates like "/".
std::string toOsPath(const char16_t* path) {
  std::string out = utf16ToUtf8(path);
  for (char& c : out) c = (c == '\\') ? '/' : c;
  return out;
}

std::u16string fromUtf8(const char* text) { return utf8ToUtf16(text, std::strlen(text)); }

// Copies text into a Win32-style buffer: the length when it fits with its terminator,
// otherwise the capacity needed (terminator included).
uint32_t copyOut(const std::u16string& text, char16_t* buffer, uint32_t capacity) {
  const uint32_t length = static_cast<uint32_t>(text.size());
  if (buffer == nullptr || length + 1 > capacity) return length + 1;
  std::memcpy(buffer, text.data(), length * sizeof(char16_t));
  buffer[length] = 0;
  return length;
}

// iconv's name of a Windows code page.
std::string iconvName(uint32_t codePage) {
  if (codePage == 0) codePage = 932;
  if (codePage == 65001) return "UTF-8";
  if (codePage == 20127) return "ASCII";
  if (codePage == 28591) return "ISO-8859-1";
  return "CP" + std::to_string(codePage);
}

// Converts a NUL-terminated byte string from the ANSI code page. A byte sequence that the
// code page does not define becomes U+FFFD and the conversion goes on after it, so one bad
// byte never loses the whole name.
std::u16string convertAnsi(const char* text, uint32_t codePage) {
  std::u16string out;
  size_t inLeft = std::strlen(text);
  iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter for this code page: ASCII survives, everything else is unknown.
    for (size_t i = 0; i < inLeft; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      out += b < 0x80 ? static_cast<char16_t>(b) : u'\uFFFD';
    }
    return out;
  }
  char* in = const_cast<char*>(text);
  char chunk[512];
  while (inLeft > 0) {
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    const size_t produced = (sizeof chunk - outLeft) / 2;
    for (size_t i = 0; i < produced; ++i) {
      out += static_cast<char16_t>(static_cast<unsigned char>(chunk[2 * i]) |
                                   (static_cast<unsigned char>(chunk[2 * i + 1]) << 8));
    }
    if (result != static_cast<size_t>(-1)) break;
    if (error == E2BIG) continue;
    // EILSEQ (undefined sequence) or EINVAL (a lead byte cut off by the end).
    out += u'\uFFFD';
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

FileHandle openFile(const char16_t* path, uint32_t access, uint32_t /*shareMode*/, uint32_t disposition,
                    uint32_t flags) {
  const std::string osPath = toOsPath(path);
  const bool wantRead = (access & GENERIC_READ_ACCESS) != 0;
  const bool wantWrite = (access & GENERIC_WRITE_ACCESS) != 0;
  int mode = wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (disposition == DISPOSITION_CREATE_ALWAYS) mode |= O_CREAT | O_TRUNC;
  if (disposition == DISPOSITION_CREATE_NEW) mode |= O_CREAT | O_EXCL;
  // A file created read-only is still written through the descriptor that created it, as
  // through the handle of CreateFileW with FILE_ATTRIBUTE_READONLY.
  const mode_t permissions = (flags & ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  int fd;
  do {
    fd = ::open(osPath.c_str(), mode | O_CLOEXEC, permissions);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failWith(errno);
    return kInvalidHandle;
  }
  // CreateFileW does not open folders as files; open(2) does for reading.
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    failWith(EISDIR);
    return kInvalidHandle;
  }
  // Handle 0 means "not open" to the engine: never hand out descriptor 0.
  if (fd == 0) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    ::close(fd);
    if (moved < 0) {
      failWith(error);
      return kInvalidHandle;
    }
    fd = moved;
  }
  return static_cast<FileHandle>(fd);
}

int32_t readFileAt(FileHandle h, uint64_t offset, void* buffer, uint32_t count) {
  if (!isOpen(h)) {
    failWith(EBADF);
    return -1;
  }
  if (offset > static_cast<uint64_t>(INT64_MAX)) return 0;  // past any end
  if (count > static_cast<uint32_t>(INT32_MAX)) count = INT32_MAX;
  auto* bytes = static_cast<unsigned char*>(buffer);
  uint32_t total = 0;
  while (total < count) {
    const ssize_t n = ::pread(static_cast<int>(h), bytes + total, count - total, static_cast<off_t>(offset + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      failWith(errno);
      return -1;
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(total);
}

bool writeFile(FileHandle h, const void* buffer, uint32_t count) {
  if (!isOpen(h)) {
    failWith(EBADF);
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  uint32_t total = 0;
  while (total < count) {
    const ssize_t n = ::write(static_cast<int>(h), bytes + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      failWith(errno);
      return false;
    }
    if (n == 0) {
      failWith(ENOSPC);
      return false;
    }
    total += static_cast<uint32_t>(n);
  }
  return true;
}

void closeFile(FileHandle h) {
  if (isOpen(h)) ::close(static_cast<int>(h));
}

bool fileSize(FileHandle h, uint64_t* size) {
  struct stat info {};
  if (::fstat(static_cast<int>(h), &info) != 0) {
    failWith(errno);
    return false;
  }
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool deleteFile(const char16_t* path) {
  // unlink(2) refuses folders as DeleteFileW does.
  if (::unlink(toOsPath(path).c_str()) != 0) {
    failWith(errno);
    return false;
  }
  return true;
}

bool replaceFile(const char16_t* from, const char16_t* to) {
  const std::string target = toOsPath(to);
  // MoveFileExW replaces neither a folder nor a read-only file; rename(2) would replace the
  // second. A file without its owner's write bit is what Windows calls read-only.
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0)) {
    failWith(S_ISDIR(info.st_mode) ? EISDIR : EACCES);
    return false;
  }
  if (::rename(toOsPath(from).c_str(), target.c_str()) != 0) {
    failWith(errno);
    return false;
  }
  return true;
}

uint32_t getFileAttributes(const char16_t* path) {
  struct stat info;
  if (::stat(toOsPath(path).c_str(), &info) != 0) {
    failWith(errno);
    return INVALID_ATTRIBUTES;
  }
  return S_ISDIR(info.st_mode) ? ATTRIBUTE_DIRECTORY : ATTRIBUTE_NORMAL;
}

bool createDirectory(const char16_t* path) {
  if (::mkdir(toOsPath(path).c_str(), 0777) != 0) {
    failWith(errno);
    return false;
  }
  return true;
}

bool setFileTimes(const char16_t* path, int64_t unixTime) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(unixTime);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, toOsPath(path).c_str(), times, 0) != 0) {
    failWith(errno);
    return false;
  }
  return true;
}

bool fileSizeAt(const char16_t* path, uint64_t* size) {
  struct stat info {};
  if (::stat(toOsPath(path).c_str(), &info) != 0) {
    failWith(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) return false;
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool freeDiskSpace(const char16_t* folder, uint64_t* bytes) {
  struct statvfs info {};
  if (::statvfs(toOsPath(folder).c_str(), &info) != 0) {
    failWith(errno);
    return false;
  }
  // f_bavail: the blocks free to a caller without privileges, as GetDiskFreeSpaceExW's
  // "available to the caller".
  *bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

uint32_t getCurrentDirectory(char16_t* buffer, uint32_t capacity) {
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) {
    failWith(errno);
    return 0;
  }
  const std::u16string text = fromUtf8(cwd);
  std::free(cwd);
  return copyOut(text, buffer, capacity);
}

bool setCurrentDirectory(const char16_t* path) {
  if (::chdir(toOsPath(path).c_str()) != 0) {
    failWith(errno);
    return false;
  }
  return true;
}

uint32_t lastError() { return t_lastError; }
void setLastError(uint32_t code) { t_lastError = code; }
bool isAlreadyExistsError(uint32_t code) { return code == EEXIST; }
uint32_t pathTooLongError() { return ENAMETOOLONG; }

namespace {
// strerror_r comes in a GNU flavour (returns the text) and an XSI one (fills the buffer).
[[maybe_unused]] const char* pickErrorText(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* pickErrorText(const char* result, const char*) { return result; }
}  // namespace

uint32_t systemErrorText(uint32_t code, char16_t* buffer, uint32_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  char text[256] = {};
  const char* message = pickErrorText(strerror_r(static_cast<int>(code), text, sizeof text), text);
  if (message == nullptr || *message == 0) {
    buffer[0] = 0;
    return 0;
  }
  std::u16string wide = fromUtf8(message);
  if (wide.size() + 1 > capacity) wide.resize(capacity - 1);
  std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
  buffer[wide.size()] = 0;
  return static_cast<uint32_t>(wide.size());
}

uint32_t ansiToWide(const char* text, char16_t* out, uint32_t capacity, uint32_t codePage) {
  if (text == nullptr) {
    failWith(EINVAL);
    return 0;
  }
  const std::u16string wide = convertAnsi(text, codePage);
  const uint32_t needed = static_cast<uint32_t>(wide.size()) + 1;
  if (capacity == 0) return needed;
  if (out == nullptr || capacity < needed) {
    failWith(ENOBUFS);  // ERROR_INSUFFICIENT_BUFFER
    return 0;
  }
  std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
  out[wide.size()] = 0;
  return needed;
}

int32_t timezoneOffsetSeconds() {
  tzset();
  return static_cast<int32_t>(timezone);
}

uint32_t moduleFileName(char16_t* buffer, uint32_t capacity) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size() - 1);
  if (n <= 0) {
    failWith(errno);
    return 0;
  }
  target.resize(static_cast<size_t>(n));
  const std::u16string wide = fromUtf8(target.c_str());
  // GetModuleFileNameW: a name that does not fit is cut to the buffer and the full
  // capacity is returned, which callers treat as "too long".
  if (wide.size() + 1 > capacity) {
    failWith(ENAMETOOLONG);
    if (capacity > 0) {
      std::memcpy(buffer, wide.data(), (capacity - 1) * sizeof(char16_t));
      buffer[capacity - 1] = 0;
    }
    return capacity;
  }
  return copyOut(wide, buffer, capacity);
}

uint64_t availablePhysicalMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

bool shellFolderPath(int /*csidl*/, char16_t* buffer, uint32_t /*capacity*/) {
  if (buffer != nullptr) buffer[0] = 0;
  failWith(ENOENT);
  return false;
}

void shellNotifyCreated(const char16_t* /*path*/) {}


bool moveFile(const char16_t* from, const char16_t* to) {
  const std::string source = toOsPath(from), target = toOsPath(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    failWith(errno);
    return false;
  }
  // A file system without RENAME_NOREPLACE: a hard link fails when the target exists, as
  // MoveFileExW does; folders are renamed only after asking.
  struct stat info {};
  if (::lstat(source.c_str(), &info) != 0) {
    failWith(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    if (::link(source.c_str(), target.c_str()) != 0 || ::unlink(source.c_str()) != 0) {
      failWith(errno);
      return false;
    }
    return true;
  }
  if (::lstat(target.c_str(), &info) == 0) {
    failWith(EEXIST);
    return false;
  }
  if (::rename(source.c_str(), target.c_str()) != 0) {
    failWith(errno);
    return false;
  }
  return true;
}

bool deleteAtRestart(const char16_t* /*path*/) { return false; }

bool removeFolder(const char16_t* path) {
  const std::string osPath = toOsPath(path);
  struct stat info {};
  // A link to a folder is removed as a link, as RemoveDirectoryW removes a junction.
  if (::lstat(osPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (::unlink(osPath.c_str()) == 0) return true;
  } else if (::rmdir(osPath.c_str()) == 0) {
    return true;
  }
  failWith(errno);
  return false;
}

bool flushFile(FileHandle h) {
  if (::fsync(static_cast<int>(h)) == 0) return true;
  failWith(errno);
  return false;
}

bool setFileAttributes(const char16_t* path, uint32_t attributes) {
  const std::string osPath = toOsPath(path);
  struct stat info {};
  if (::stat(osPath.c_str(), &info) != 0) {
    failWith(errno);
    return false;
  }
  mode_t mode = info.st_mode & 07777;
  mode = (attributes & ATTRIBUTE_READONLY) != 0 ? (mode & ~0222) : (mode | S_IWUSR);
  if (::chmod(osPath.c_str(), mode) != 0) {
    failWith(errno);
    return false;
  }
  return true;
}

namespace {
// A symbolic link reads as Windows reports a link: REPARSE_POINT, with DIRECTORY when it
// leads to a folder (which a run then writes into, as it would through a junction).
uint32_t attributesOf(const struct stat& info, int folder, const char* name) {
  if (S_ISLNK(info.st_mode)) {
    struct stat target {};
    const bool toFolder = ::fstatat(folder, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    return ATTRIBUTE_REPARSE_POINT | (toFolder ? ATTRIBUTE_DIRECTORY : 0);
  }
  if (S_ISDIR(info.st_mode)) return ATTRIBUTE_DIRECTORY;
  return (info.st_mode & S_IWUSR) == 0 ? ATTRIBUTE_READONLY : ATTRIBUTE_NORMAL;
}
}  // namespace

uint32_t itemAttributes(const char16_t* path) {
  struct stat info {};
  const std::string osPath = toOsPath(path);
  if (::lstat(osPath.c_str(), &info) != 0) {
    failWith(errno);
    return INVALID_ATTRIBUTES;
  }
  return attributesOf(info, AT_FDCWD, osPath.c_str());
}

bool listFolder(const char16_t* folder, FolderVisitor visit, void* context) {
  const std::string osPath = toOsPath(folder);
  DIR* dir = ::opendir(osPath.empty() ? "." : osPath.c_str());
  if (dir == nullptr) {
    failWith(errno);
    return false;
  }
  const int fd = ::dirfd(dir);
  errno = 0;
  while (const dirent* item = ::readdir(dir)) {
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    struct stat info {};
    if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    const std::u16string wide = fromUtf8(name);
    const FolderEntry entry{wide.c_str(), attributesOf(info, fd, name),
                            S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0};
    visit(context, entry);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    failWith(error);
    return false;
  }
  return true;
}

uint32_t clusterSize(const char16_t* folder) {
  struct statvfs info {};
  if (::statvfs(toOsPath(folder).c_str(), &info) != 0) {
    failWith(errno);
    return 0;
  }
  return static_cast<uint32_t>(info.f_frsize);
}

bool isSharingViolation(uint32_t /*code*/) { return false; }

#ifdef ZOLT_TEST_HOOKS
void testPause(const char* point) {
  const char* wanted = std::getenv("ZOLT_PAUSE_AT");
  if (wanted == nullptr || std::strcmp(wanted, point) != 0) return;
  if (const char* marker = std::getenv("ZOLT_PAUSE_FILE")) {
    if (FILE* file = std::fopen(marker, "w")) std::fclose(file);
  }
  for (;;) ::pause();
}
#endif

}  // namespace platform
