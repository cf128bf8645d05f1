// The disk on POSIX systems (Linux first: O_TMPFILE, copy_file_range and
// FICLONE where they exist, plain calls elsewhere).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/background_sync.h"
#include "platform/disk_interface.h"

namespace {

[[noreturn]] void fail(int error, const char* verb, const std::string& path) {
  throw std::system_error(error, std::generic_category(), std::string(verb) + " " + path);
}

int fdOf(const File& file) { return static_cast<int>(file.handle()); }

FileInfo infoFrom(const struct stat& s) {
  FileInfo info;
  info.kind = S_ISREG(s.st_mode) ? FileKind::regular : S_ISDIR(s.st_mode) ? FileKind::directory : FileKind::other;
  info.identity = {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino)};
  info.size = static_cast<std::uint64_t>(s.st_size);
  info.modifiedSeconds = s.st_mtim.tv_sec;
  info.modifiedNanoseconds = static_cast<std::uint32_t>(s.st_mtim.tv_nsec);
  info.permissions = s.st_mode & 0777;
  return info;
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A change of name reaches the disk only with its folder.
void syncFolderOf(const std::string& path) {
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the file itself is synced; this is only its name
  ::fsync(fd);
  ::close(fd);
}

// Opens `path` (O_NONBLOCK: a FIFO must not wait for a peer) and refuses
// anything but a regular file before a byte moves.
int openRegular(const std::string& path, int access, const char* verb, struct stat& s) {
  int fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail(errno, verb, path);
  auto refuse = [&](int error) {
    ::close(fd);
    if (error != 0) fail(error, verb, path);
    throw std::runtime_error(std::string(verb) + " " + path + ": not a regular file");
  };
  if (::fstat(fd, &s) != 0) refuse(errno);
  if (S_ISDIR(s.st_mode)) refuse(EISDIR);
  if (!S_ISREG(s.st_mode)) refuse(0);
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refuse(errno);
  return fd;
}

bool openedForWriting(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

#ifdef O_TMPFILE
// Links the unnamed file `fd` in at `path`, which must not exist.
bool linkUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT && errno != EPERM && errno != EACCES) return false;
  // Without /proc: allowed to a process that may read any file.
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}
#endif

// The background sync's own thread: signals are the run's threads' to
// note, not this one's.
int syncDataOf(std::intptr_t handle) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
#ifdef __linux__
  return ::fdatasync(static_cast<int>(handle)) == 0 ? 0 : errno;
#else
  return ::fsync(static_cast<int>(handle)) == 0 ? 0 : errno;
#endif
}

class PosixDisk : public DiskInterface {
 public:
  std::optional<FileInfo> infoAt(const std::string& path) override {
    struct stat s;
    if (::stat(path.c_str(), &s) != 0) return std::nullopt;
    return infoFrom(s);
  }

  bool existsAt(const std::string& path) override {
    struct stat s;
    return ::lstat(path.c_str(), &s) == 0;
  }

  FileInfo infoOf(File& file) override {
    struct stat s;
    if (::fstat(fdOf(file), &s) != 0) fail(errno, "cannot read", file.path());
    return infoFrom(s);
  }

  File openForReading(const std::string& path, FileInfo& info) override {
    struct stat s;
    int fd = openRegular(path, O_RDONLY, "cannot read", s);
    info = infoFrom(s);
    return File(*this, fd, path);
  }

  std::size_t read(File& file, char* buffer, std::size_t capacity) override {
    for (;;) {
      ssize_t got = ::read(fdOf(file), buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) fail(errno, "cannot read", file.path());
    }
  }

  std::size_t readAt(File& file, char* buffer, std::size_t capacity, std::uint64_t offset) override {
    for (;;) {
      ssize_t got = ::pread(fdOf(file), buffer, capacity, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) fail(errno, "cannot read", file.path());
    }
  }

  LockResult lockExclusive(File& file) override {
    // flock, not fcntl: a POSIX record lock would be dropped as soon as the
    // run closed any other descriptor of the file, such as the one it
    // rewrites it through.
    for (;;) {
      if (::flock(fdOf(file), LOCK_EX | LOCK_NB) == 0) return LockResult::locked;
      if (errno == EWOULDBLOCK) return LockResult::heldByAnother;
      if (errno != EINTR) return LockResult::unsupported;
    }
  }

  File openForWriting(const std::string& path) override {
    struct stat s;
    return File(*this, openRegular(path, O_WRONLY, "cannot write", s), path);
  }

  void write(File& file, std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t put = ::write(fdOf(file), bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        fail(errno, "cannot write", file.path());
      }
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  void truncate(File& file, std::uint64_t length) override {
    while (::ftruncate(fdOf(file), static_cast<off_t>(length)) != 0)
      if (errno != EINTR) fail(errno, "cannot write", file.path());
  }

  void sync(File& file) override {
    if (const int error = background_.finish(fdOf(file))) fail(error, "cannot write", file.path());
    if (::fsync(fdOf(file)) != 0) fail(errno, "cannot write", file.path());
  }

  void syncSoon(File& file) override {
    if (const int error = background_.start(fdOf(file))) fail(error, "cannot write", file.path());
  }

  File createTemporaryBeside(const std::string& path, std::optional<std::uint32_t> permissions) override {
    const mode_t mode = permissions ? static_cast<mode_t>(*permissions) : 0666;
#ifdef O_TMPFILE
    // Linking it in later needs /proc, or the right to read any file.
    if (::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0) {
      int fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd >= 0) return withMode(File(*this, fd, path), permissions, mode);
      // Not every file system has unnamed files; those that lack them say so.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(errno, "cannot write", path);
    }
#endif
    std::string name = path + ".XXXXXX";
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, "cannot write", path);
    return withMode(File(*this, fd, path, name), permissions, mode);
  }

  std::uint64_t copyRange(File& from, File& to, std::uint64_t offset, std::uint64_t length) override {
#ifdef FICLONE
    // A clone shares the blocks, where the file system can: the whole file
    // at once, in no time. Only tried on a fresh copy's first call, when the
    // call covers the whole file; past that, copy_file_range clones by
    // itself where it can (Linux 5.3 on).
    if (offset == 0 && infoOf(to).size == 0) {
      const std::uint64_t size = infoOf(from).size;
      if (size > 0 && length >= size && ::ioctl(fdOf(to), FICLONE, fdOf(from)) == 0) return size;
    }
#endif
#ifdef __linux__
    if (kernelCopy_) {
      loff_t in = static_cast<loff_t>(offset), out = in;
      for (;;) {
        ssize_t copied = ::copy_file_range(fdOf(from), &in, fdOf(to), &out, length, 0);
        if (copied >= 0) return static_cast<std::uint64_t>(copied);
        if (errno == EINTR) continue;
        if (errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
          fail(errno, "cannot write", to.path());
        kernelCopy_ = false;  // an older kernel, or file systems it cannot copy between
        break;
      }
    }
#endif
    return copyThroughBuffer(from, to, offset, length);
  }

  void publish(File& file) override {
    const std::string& path = file.path();
    if (!file.temporaryPath().empty()) {
      if (::rename(file.temporaryPath().c_str(), path.c_str()) != 0) fail(errno, "cannot write", path);
      file.setTemporaryPath("");
    } else {
#ifdef O_TMPFILE
      // A link cannot replace a name. Removing the old file first leaves,
      // for a run killed in between, no file at `path`: acceptable for a
      // backup, whose old copy is being replaced anyway while its input is
      // still untouched; better than a named copy left behind for good.
      if (!linkUnnamed(fdOf(file), path)) {
        if (errno != EEXIST) fail(errno, "cannot write", path);
        struct stat s;
        if (::lstat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) fail(EISDIR, "cannot write", path);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, "cannot write", path);
        if (!linkUnnamed(fdOf(file), path)) fail(errno, "cannot write", path);
      }
#endif
    }
    syncFolderOf(path);
  }

  bool setNote(File& file, const std::string& name, const std::string& value) override {
    return ::fsetxattr(fdOf(file), noteName(name).c_str(), value.data(), value.size(), 0) == 0;
  }

  std::optional<std::string> noteOf(File& file, const std::string& name) override {
    char value[4096];
    const ssize_t got = ::fgetxattr(fdOf(file), noteName(name).c_str(), value, sizeof value);
    if (got < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(got));
  }

  void removeNote(File& file, const std::string& name) override {
    ::fremovexattr(fdOf(file), noteName(name).c_str());
  }

  void remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, "cannot write", path);
  }

  void close(File& file) override {
    const int fd = fdOf(file);
    const bool writing = openedForWriting(fd);
    const std::string path = file.path();
    const std::string temporary = file.temporaryPath();
    const int unsynced = background_.finish(fd);
    file.release();
    const int closed = ::close(fd);
    const int error = errno;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    if (unsynced != 0) fail(unsynced, "cannot write", path);
    if (closed != 0 && error != EINTR) fail(error, writing ? "cannot write" : "cannot read", path);
  }

  void discard(File& file) noexcept override {
    const int fd = fdOf(file);
    const std::string temporary = file.temporaryPath();
    background_.finish(fd);
    file.release();
    ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
  }

 private:
  File withMode(File file, std::optional<std::uint32_t> permissions, mode_t mode) {
    if (permissions) {
      if (::fchmod(fdOf(file), mode) != 0) fail(errno, "cannot write", file.path());
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      if (::fchmod(fdOf(file), mode & ~mask) != 0) fail(errno, "cannot write", file.path());
    }
    return file;
  }

  // The user namespace: any file's owner may set it, no privilege needed.
  static std::string noteName(const std::string& name) { return "user." + name; }

  std::uint64_t copyThroughBuffer(File& from, File& to, std::uint64_t offset, std::uint64_t length) {
    if (buffer_.empty()) buffer_.resize(1 << 20);
    std::uint64_t copied = 0;
    while (copied < length) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), length - copied));
      const std::size_t got = readAt(from, buffer_.data(), want, offset + copied);
      if (got == 0) break;
      for (std::size_t done = 0; done < got;) {
        ssize_t put = ::pwrite(fdOf(to), buffer_.data() + done, got - done,
                               static_cast<off_t>(offset + copied + done));
        if (put < 0) {
          if (errno == EINTR) continue;
          fail(errno, "cannot write", to.path());
        }
        done += static_cast<std::size_t>(put);
      }
      copied += got;
    }
    return copied;
  }

  bool kernelCopy_ = true;
  std::vector<char> buffer_;
  BackgroundSync background_{syncDataOf};
};

}  // namespace

DiskInterface& systemDisk() {
  static PosixDisk disk;
  return disk;
}
