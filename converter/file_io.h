// The few file operations a run needs, each failure raised as an exception
// that names the file and the system's reason.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace converter {

// Called between the blocks of a long copy or pass; it may throw to stop it
// there (an interrupted run).
using Checkpoint = std::function<void()>;

// An open file descriptor, closed when it goes out of scope. close() is the
// checked form: a failed close can mean data never reached the file.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Reads up to `capacity` bytes; 0 at the end of the file.
  std::size_t read(char* buffer, std::size_t capacity);
  // The same at `offset`, leaving the file position where it was.
  std::size_t readAt(char* buffer, std::size_t capacity, off_t offset);
  void writeAll(std::string_view bytes);
  void sync();
  void close();

 private:
  int fd_ = -1;
  std::string path_;
};

[[noreturn]] void throwSystemError(int error, const std::string& what);

// Opens a regular file for reading. Directories, FIFOs and devices are
// refused without blocking on them.
FileHandle openRegularFileForReading(const std::string& path, struct stat& info);

// Takes an exclusive lock on the whole file, held until `file` is closed
// (reopening the file elsewhere in the run does not drop it). True when
// another open file holds it already. Where the file system offers no such
// lock (some network file systems lock only files open for writing), the
// file is left unlocked and false is returned.
bool isLockedByAnother(FileHandle& file);

// True when `file` still has the size and modification time it had in
// `before`: no other program has written it since.
bool isUnchangedSince(FileHandle& file, const struct stat& before);

// Creates or truncates `path` for writing, in place, so that the file keeps
// its identity (links, owner, mode).
FileHandle openForRewriting(const std::string& path);

// Copies every byte of `from` into `to`, calling `checkpoint` before each
// block; returns how many bytes were copied.
std::uint64_t copyBytes(FileHandle& from, FileHandle& to, const Checkpoint& checkpoint = {});

// Copies `source` (open for reading, at its start, with `sourceInfo` taken
// when it was opened) to `path` through a temporary file beside it that is
// synced, given `mode` and renamed over `path`: whatever happens, `path`
// holds either its old content or a complete copy. Should `source` change
// while it is copied, or `checkpoint` throw, the temporary file is removed
// and `path` keeps its old content.
void replaceWithCompleteCopy(FileHandle& source, const struct stat& sourceInfo,
                             const std::string& path, mode_t mode,
                             const Checkpoint& checkpoint = {});

}  // namespace converter
