// An LD_PRELOAD library that makes chosen file-system calls of the tool fail,
// as a full disk, a failing drive or a racing user would.
//
//   ORVANE_FAULTS="write:3,read:7"   fail the 3rd write and the 7th read
//   ORVANE_CALL_COUNTS=FILE          write how many calls of each kind ran
//
// Only calls on files count: standard input, output and error are left alone.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind { OPEN, READ, WRITE, FSYNC, CLOSE, RENAME, KINDS };
const char* const NAMES[KINDS] = {"open", "read", "write", "fsync", "close", "rename"};
const int ERRORS[KINDS] = {EACCES, EIO, ENOSPC, EIO, EIO, EIO};

long counts[KINDS];
long failAt[KINDS][8];

bool parsed = false;

void parseFaults() {
  parsed = true;
  const char* faults = std::getenv("ORVANE_FAULTS");
  if (faults == nullptr) return;
  char copy[512];
  std::snprintf(copy, sizeof copy, "%s", faults);
  for (char* item = std::strtok(copy, ","); item != nullptr; item = std::strtok(nullptr, ",")) {
    char* colon = std::strchr(item, ':');
    if (colon == nullptr) continue;
    *colon = '\0';
    for (int k = 0; k < KINDS; ++k) {
      if (std::strcmp(item, NAMES[k]) != 0) continue;
      for (long& slot : failAt[k])
        if (slot == 0) {
          slot = std::atol(colon + 1);
          break;
        }
    }
  }
}

// Counts the call; true when this one is to fail.
bool failsNow(Kind kind) {
  if (!parsed) parseFaults();
  long n = ++counts[kind];
  for (long at : failAt[kind])
    if (at == n) return true;
  return false;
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
  if (failsNow(OPEN)) {
    errno = ERRORS[OPEN];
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

ssize_t write(int fd, const void* buffer, size_t size) {
  if (fd > 2 && failsNow(WRITE)) {
    errno = ERRORS[WRITE];
    return -1;
  }
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
}

int fsync(int fd) {
  if (fd > 2 && failsNow(FSYNC)) {
    errno = ERRORS[FSYNC];
    return -1;
  }
  return next<int (*)(int)>("fsync")(fd);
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
