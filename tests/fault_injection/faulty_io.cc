// An LD_PRELOAD library that makes chosen file-system calls of the tool fail,
// as a full disk, a failing drive or a racing user would.
//
//   ORVANE_FAULTS="write:3,read:7"   fail the 3rd write and the 7th read
//   ORVANE_CALL_COUNTS=FILE          write how many calls of each kind ran
//   ORVANE_STOP_AT="write:3"         stop (SIGSTOP) just before the 3rd write,
//                                    for a test to look, signal or kill
//   ORVANE_READ_ONLY=PATH            opening PATH for writing fails with
//                                    EACCES, as for a file without write
//                                    permission (even when run as root)
//   ORVANE_PLAIN_CALLS=1             no unnamed temporary files (O_TMPFILE)
//                                    and no copy in the kernel
//                                    (copy_file_range), as on a file system
//                                    or kernel without them
//
// Kinds: open (mkstemp too), read (pread too), write (pwrite too), fsync
// (fdatasync too), close, rename, copy (copy_file_range), link (linkat),
// truncate (ftruncate). Only calls on files count: standard input, output and
// error are left alone.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind { OPEN, READ, WRITE, FSYNC, CLOSE, RENAME, COPY, LINK, TRUNCATE, KINDS };
const char* const NAMES[KINDS] = {"open", "read",  "write", "fsync",   "close",
                                  "rename", "copy", "link", "truncate"};
const int ERRORS[KINDS] = {EACCES, EIO, ENOSPC, EIO, EIO, EIO, ENOSPC, EIO, EIO};

long counts[KINDS];
long failAt[KINDS][8];
long stopAt[KINDS][8];

bool parsed = false;

// Reads "KIND:N,KIND:N" from the variable `name` into `calls`.
void parseCalls(const char* name, long (&calls)[KINDS][8]) {
  const char* list = std::getenv(name);
  if (list == nullptr) return;
  char copy[512];
  std::snprintf(copy, sizeof copy, "%s", list);
  for (char* item = std::strtok(copy, ","); item != nullptr; item = std::strtok(nullptr, ",")) {
    char* colon = std::strchr(item, ':');
    if (colon == nullptr) continue;
    *colon = '\0';
    for (int k = 0; k < KINDS; ++k) {
      if (std::strcmp(item, NAMES[k]) != 0) continue;
      for (long& slot : calls[k])
        if (slot == 0) {
          slot = std::atol(colon + 1);
          break;
        }
    }
  }
}

bool isListed(const long (&calls)[8], long n) {
  for (long at : calls)
    if (at == n) return true;
  return false;
}

// Counts the call, stops first if asked to; true when this one is to fail.
bool failsNow(Kind kind) {
  if (!parsed) {
    parsed = true;
    parseCalls("ORVANE_FAULTS", failAt);
    parseCalls("ORVANE_STOP_AT", stopAt);
  }
  long n = ++counts[kind];
  if (isListed(stopAt[kind], n)) std::raise(SIGSTOP);
  return isListed(failAt[kind], n);
}

bool isReadOnly(const char* path, int flags) {
  const char* readOnly = std::getenv("ORVANE_READ_ONLY");
  return readOnly != nullptr && (flags & O_ACCMODE) != O_RDONLY && std::strcmp(path, readOnly) == 0;
}

bool plainCalls() {
  const char* plain = std::getenv("ORVANE_PLAIN_CALLS");
  return plain != nullptr && *plain == '1';
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void writeCounts() {
  const char* path = std::getenv("ORVANE_CALL_COUNTS");
  if (path == nullptr) return;
  FILE* out = std::fopen(path, "w");
  if (out == nullptr) return;
  for (int k = 0; k < KINDS; ++k) std::fprintf(out, "%s %ld\n", NAMES[k], counts[k]);
  std::fclose(out);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (failsNow(OPEN) || isReadOnly(path, flags)) {
    errno = ERRORS[OPEN];
    return -1;
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && plainCalls()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

// On 64-bit Linux open64 is open.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

ssize_t read(int fd, void* buffer, size_t size) {
  if (fd > 2 && failsNow(READ)) {
    errno = ERRORS[READ];
    return -1;
  }
  return next<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  if (fd > 2 && failsNow(READ)) {
    errno = ERRORS[READ];
    return -1;
  }
  return next<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) __attribute__((alias("pread")));

int mkstemp(char* pattern) {
  if (failsNow(OPEN)) {
    errno = ERRORS[OPEN];
    return -1;
  }
  return next<int (*)(char*)>("mkstemp")(pattern);
}

int mkostemp(char* pattern, int flags) {
  if (failsNow(OPEN)) {
    errno = ERRORS[OPEN];
    return -1;
  }
  return next<int (*)(char*, int)>("mkostemp")(pattern, flags);
}

int mkostemp64(char* pattern, int flags) __attribute__((alias("mkostemp")));

ssize_t write(int fd, const void* buffer, size_t size) {
  if (fd > 2 && failsNow(WRITE)) {
    errno = ERRORS[WRITE];
    return -1;
  }
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  if (fd > 2 && failsNow(WRITE)) {
    errno = ERRORS[WRITE];
    return -1;
  }
  return next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) __attribute__((alias("pwrite")));

ssize_t copy_file_range(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t size,
                        unsigned flags) {
  if (plainCalls()) {
    errno = ENOSYS;
    return -1;
  }
  if (failsNow(COPY)) {
    errno = ERRORS[COPY];
    return -1;
  }
  return next<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned)>("copy_file_range")(
      in, inOffset, out, outOffset, size, flags);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  if (failsNow(LINK)) {
    errno = ERRORS[LINK];
    return -1;
  }
  return next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from, toFolder, to,
                                                                         flags);
}

int ftruncate(int fd, off_t length) {
  if (fd > 2 && failsNow(TRUNCATE)) {
    errno = ERRORS[TRUNCATE];
    return -1;
  }
  return next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int ftruncate64(int fd, off_t length) __attribute__((alias("ftruncate")));

int fsync(int fd) {
  if (fd > 2 && failsNow(FSYNC)) {
    errno = ERRORS[FSYNC];
    return -1;
  }
  return next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  if (fd > 2 && failsNow(FSYNC)) {
    errno = ERRORS[FSYNC];
    return -1;
  }
  return next<int (*)(int)>("fdatasync")(fd);
}

int close(int fd) {
  int result = next<int (*)(int)>("close")(fd);
  if (fd > 2 && failsNow(CLOSE)) {
    errno = ERRORS[CLOSE];
    return -1;
  }
  return result;
}

int rename(const char* from, const char* to) {
  if (failsNow(RENAME)) {
    errno = ERRORS[RENAME];
    return -1;
  }
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

}  // extern "C"
