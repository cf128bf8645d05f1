#include "converter/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace converter {

void throwSystemError(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t FileHandle::read(char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throwSystemError(errno, "cannot read " + path_);
  }
}

std::size_t FileHandle::readAt(char* buffer, std::size_t capacity, off_t offset) {
  for (;;) {
    ssize_t got = ::pread(fd_, buffer, capacity, offset);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throwSystemError(errno, "cannot read " + path_);
  }
}

void FileHandle::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throwSystemError(errno, "cannot write " + path_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void FileHandle::sync() {
  if (::fsync(fd_) != 0) throwSystemError(errno, "cannot write " + path_);
}

void FileHandle::close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
    throwSystemError(errno, "cannot write " + path_);
}

FileHandle openRegularFileForReading(const std::string& path, struct stat& info) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throwSystemError(errno, "cannot read " + path);
  FileHandle file(fd, path);
  if (::fstat(fd, &info) != 0) throwSystemError(errno, "cannot read " + path);
  if (S_ISDIR(info.st_mode)) throwSystemError(EISDIR, "cannot read " + path);
  if (!S_ISREG(info.st_mode))
    throw std::runtime_error("cannot read " + path + ": not a regular file");
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    throwSystemError(errno, "cannot read " + path);
  return file;
}

bool isLockedByAnother(FileHandle& file) {
  // flock, not fcntl: a POSIX record lock would be dropped as soon as the
  // run closed any other descriptor of the file, such as the one it
  // rewrites it through.
  for (;;) {
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) == 0) return false;
    if (errno == EWOULDBLOCK) return true;
    if (errno != EINTR) return false;
  }
}

bool isUnchangedSince(FileHandle& file, const struct stat& before) {
  struct stat now;
  if (::fstat(file.fd(), &now) != 0) throwSystemError(errno, "cannot read " + file.path());
  return now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

FileHandle openForRewriting(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throwSystemError(errno, "cannot write " + path);
  return FileHandle(fd, path);
}

std::uint64_t copyBytes(FileHandle& from, FileHandle& to, const Checkpoint& checkpoint) {
  std::vector<char> block(1 << 20);
  std::uint64_t copied = 0;
  for (;;) {
    if (checkpoint) checkpoint();
    std::size_t got = from.read(block.data(), block.size());
    if (got == 0) return copied;
    to.writeAll(std::string_view(block.data(), got));
    copied += got;
  }
}

namespace {

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename reaches the disk only with its directory.
void syncDirectoryOf(const std::string& path) {
  int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the copy itself is synced; this is only the name
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void replaceWithCompleteCopy(FileHandle& source, const struct stat& sourceInfo,
                             const std::string& path, mode_t mode, const Checkpoint& checkpoint) {
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) throwSystemError(errno, "cannot write " + path);
  FileHandle copy(fd, path);
  try {
    const std::uint64_t copied = copyBytes(source, copy, checkpoint);
    if (copied != static_cast<std::uint64_t>(sourceInfo.st_size) ||
        !isUnchangedSince(source, sourceInfo))
      throw std::runtime_error(source.path() + " changed while it was being copied to " + path +
                               " (another program is writing to it)");
    if (::fchmod(copy.fd(), mode) != 0) throwSystemError(errno, "cannot write " + path);
    copy.sync();
    copy.close();
    if (::rename(temporary.c_str(), path.c_str()) != 0)
      throwSystemError(errno, "cannot write " + path);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  syncDirectoryOf(path);
}

}  // namespace converter
