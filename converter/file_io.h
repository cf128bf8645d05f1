// The few file operations a run needs, each failure raised as an exception
// that names the file and the system's reason.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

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

// Creates or truncates `path` for writing, in place, so that the file keeps
// its identity (links, owner, mode).
FileHandle openForRewriting(const std::string& path);

// Copies every byte of `from` into `to`.
void copyBytes(FileHandle& from, FileHandle& to);

// Copies `source` (open for reading) to `path` through a temporary file
// beside it that is synced, given `mode` and renamed over `path`: whatever
// happens, `path` holds either its old content or a complete copy.
void replaceWithCompleteCopy(FileHandle& source, const std::string& path, mode_t mode);
