// The disk on Windows: UTF-16 names converted from the tools' UTF-8, binary
// handles (no C runtime text mode anywhere), and every open sharing read,
// write and delete, so that the run's own handles of one file never stand in
// each other's way.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "platform/background_sync.h"
#include "platform/disk_interface.h"
#include "platform/win32_text.h"

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// At most this many bytes per ReadFile or WriteFile, whose counts are DWORDs.
constexpr std::size_t LARGEST_TRANSFER = 1u << 30;

// The C library's number nearest to the system's error, so that the reason
// reads as it does on other systems ("No such file or directory").
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_NO_UNICODE_TRANSLATION: return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
  }
}

[[noreturn]] void failWith(DWORD error, const char* verb, const std::string& path) {
  throw std::system_error(errnoOf(error), std::generic_category(), std::string(verb) + " " + path);
}

[[noreturn]] void fail(const char* verb, const std::string& path) { failWith(::GetLastError(), verb, path); }

HANDLE handleOf(const File& file) { return reinterpret_cast<HANDLE>(file.handle()); }

// The background sync's own thread.
int flushBuffersOf(std::intptr_t handle) {
  return ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) ? 0 : static_cast<int>(::GetLastError());
}

// The system's name for `path`: UTF-16, and past the old limit of 260
// characters the full path with the "\\?\" prefix that lifts it. False
// when the bytes are not UTF-8.
bool systemName(const std::string& path, std::wstring& name) {
  if (!wideFromUtf8(path, name)) return false;
  constexpr std::size_t LIMIT = MAX_PATH - 12;  // room for a temporary's suffix
  if (name.starts_with(L"\\\\?\\")) return true;
  const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return true;
  std::wstring full(size, L'\0');
  full.resize(::GetFullPathNameW(name.c_str(), size, full.data(), nullptr));
  if (full.size() < LIMIT) return true;
  name = full.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
  return true;
}

std::wstring wideName(const std::string& path, const char* verb) {
  std::wstring wide;
  if (!systemName(path, wide)) failWith(ERROR_NO_UNICODE_TRANSLATION, verb, path);
  return wide;
}

// 100 ns ticks since 1601, the system's time, as seconds and nanoseconds
// since 1970.
void setModified(const FILETIME& time, FileInfo& info) {
  constexpr std::int64_t TICKS_PER_SECOND = 10000000;
  constexpr std::int64_t SECONDS_1601_TO_1970 = 11644473600;
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  info.modifiedSeconds = ticks / TICKS_PER_SECOND - SECONDS_1601_TO_1970;
  info.modifiedNanoseconds = static_cast<std::uint32_t>(ticks % TICKS_PER_SECOND * 100);
}

bool infoFrom(HANDLE handle, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION s;
  ::SetLastError(NO_ERROR);  // GetFileType reports an error only by it
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    info = FileInfo{};
    info.permissions = 0666;
    return ::GetLastError() == NO_ERROR;
  }
  if (!::GetFileInformationByHandle(handle, &s)) return false;
  info.kind = (s.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::directory : FileKind::regular;
  info.identity = {s.dwVolumeSerialNumber, static_cast<std::uint64_t>(s.nFileIndexHigh) << 32 | s.nFileIndexLow};
  info.size = static_cast<std::uint64_t>(s.nFileSizeHigh) << 32 | s.nFileSizeLow;
  setModified(s.ftLastWriteTime, info);
  info.permissions = (s.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  return true;
}

// Opens `path` with `access`, following links (a folder too, so that it
// is told apart from a missing file), and refuses anything but a regular
// file before a byte moves. Never creates the file.
HANDLE openRegular(const std::string& path, DWORD access, const char* verb, FileInfo& info) {
  const std::wstring name = wideName(path, verb);
  HANDLE handle = ::CreateFileW(name.c_str(), access, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    // A folder cannot be opened for writing at all: say what it is.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      throw std::system_error(EISDIR, std::generic_category(), std::string(verb) + " " + path);
    failWith(error, verb, path);
  }
  auto refuse = [&](const char* reason, int number) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (number != 0) throw std::system_error(number, std::generic_category(), std::string(verb) + " " + path);
    if (reason == nullptr) failWith(error, verb, path);
    throw std::runtime_error(std::string(verb) + " " + path + ": " + reason);
  };
  if (!infoFrom(handle, info)) refuse(nullptr, 0);
  if (info.kind == FileKind::directory) refuse(nullptr, EISDIR);
  if (info.kind != FileKind::regular) refuse("not a regular file", 0);
  return handle;
}

// The handle's position, to be put back after a read or write at an offset
// (which moves it on a handle opened for plain, not overlapped, use).
LARGE_INTEGER positionOf(HANDLE handle, const char* verb, const std::string& path) {
  LARGE_INTEGER zero{}, position{};
  if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) fail(verb, path);
  return position;
}

void setPosition(HANDLE handle, LARGE_INTEGER position, const char* verb, const std::string& path) {
  if (!::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) fail(verb, path);
}

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Reads at `offset` (nullptr: at the position); 0 at or past the end.
std::size_t readSome(HANDLE handle, char* buffer, std::size_t capacity, const std::uint64_t* offset,
                     const std::string& path) {
  DWORD got = 0;
  OVERLAPPED where = offset ? at(*offset) : OVERLAPPED{};
  const DWORD want = static_cast<DWORD>(std::min(capacity, LARGEST_TRANSFER));
  if (::ReadFile(handle, buffer, want, &got, offset ? &where : nullptr)) return got;
  if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
  fail("cannot read", path);
}

void writeAll(HANDLE handle, std::string_view bytes, std::uint64_t* offset, const std::string& path) {
  while (!bytes.empty()) {
    DWORD put = 0;
    OVERLAPPED where = offset ? at(*offset) : OVERLAPPED{};
    const DWORD want = static_cast<DWORD>(std::min(bytes.size(), LARGEST_TRANSFER));
    if (!::WriteFile(handle, bytes.data(), want, &put, offset ? &where : nullptr)) fail("cannot write", path);
    if (put == 0) failWith(ERROR_DISK_FULL, "cannot write", path);
    bytes.remove_prefix(put);
    if (offset) *offset += put;
  }
}

void removeName(const std::string& name) {
  std::wstring wide;
  if (systemName(name, wide)) ::DeleteFileW(wide.c_str());
}

// Six letters or digits for a temporary name, different on each call.
std::string randomSuffix() {
  static std::uint64_t state = 0;
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  state += static_cast<std::uint64_t>(counter.QuadPart) ^ (std::uint64_t{::GetCurrentProcessId()} << 32);
  std::uint64_t x = state += 0x9E3779B97F4A7C15;  // splitmix64
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  x ^= x >> 31;
  static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i, x /= 62) suffix += LETTERS[x % 62];
  return suffix;
}

// Whether a removal is pending on close: set on a new temporary, so that a
// run killed before publishing it leaves nothing behind; cleared just
// before it is published.
bool setRemovedOnClose(HANDLE handle, bool removed) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = removed ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

class Win32Disk : public DiskInterface {
 public:
  std::optional<FileInfo> infoAt(const std::string& path) override {
    std::wstring name;
    if (!systemName(path, name)) return std::nullopt;
    HANDLE handle = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    FileInfo info;
    const bool known = infoFrom(handle, info);
    ::CloseHandle(handle);
    if (!known) return std::nullopt;
    return info;
  }

  bool existsAt(const std::string& path) override {
    std::wstring name;
    // Not followed: a link that leads nowhere is still there.
    return systemName(path, name) && ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  FileInfo infoOf(File& file) override {
    FileInfo info;
    if (!infoFrom(handleOf(file), info)) fail("cannot read", file.path());
    return info;
  }

  File openForReading(const std::string& path, FileInfo& info) override {
    HANDLE handle = openRegular(path, GENERIC_READ, "cannot read", info);
    return File(*this, reinterpret_cast<std::intptr_t>(handle), path);
  }

  std::size_t read(File& file, char* buffer, std::size_t capacity) override {
    return readSome(handleOf(file), buffer, capacity, nullptr, file.path());
  }

  std::size_t readAt(File& file, char* buffer, std::size_t capacity, std::uint64_t offset) override {
    HANDLE handle = handleOf(file);
    const LARGE_INTEGER position = positionOf(handle, "cannot read", file.path());
    const std::size_t got = readSome(handle, buffer, capacity, &offset, file.path());
    setPosition(handle, position, "cannot read", file.path());
    return got;
  }

  LockResult lockExclusive(File& file) override {
    // A byte-range lock is mandatory on Windows: a lock on the file's own
    // bytes would block the run's rewrite and restore through its other
    // handles. One byte far past any end is locked instead; every run takes
    // that same byte, and nobody reads or writes there.
    OVERLAPPED where = at(LOCK_OFFSET);
    if (::LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
      return LockResult::locked;
    const DWORD error = ::GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockResult::heldByAnother
                                                                       : LockResult::unsupported;
  }

  File openForWriting(const std::string& path) override {
    FileInfo info;
    HANDLE handle = openRegular(path, GENERIC_WRITE, "cannot write", info);
    writable_.insert(reinterpret_cast<std::intptr_t>(handle));
    return File(*this, reinterpret_cast<std::intptr_t>(handle), path);
  }

  void write(File& file, std::string_view bytes) override {
    writeAll(handleOf(file), bytes, nullptr, file.path());
  }

  void truncate(File& file, std::uint64_t length) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end))
      fail("cannot write", file.path());
  }

  void sync(File& file) override {
    if (const int error = background_.finish(file.handle()))
      failWith(static_cast<DWORD>(error), "cannot write", file.path());
    if (!::FlushFileBuffers(handleOf(file))) fail("cannot write", file.path());
  }

  void syncSoon(File& file) override {
    if (const int error = background_.start(file.handle()))
      failWith(static_cast<DWORD>(error), "cannot write", file.path());
  }

  // Windows has no unnamed files: the temporary is named PATH.XXXXXX, and
  // marked to be removed when closed until it is published. New files get
  // no read-only attribute whatever `permissions` says: a read-only backup
  // could not be replaced by the next run.
  File createTemporaryBeside(const std::string& path, std::optional<std::uint32_t>) override {
    for (int attempt = 0;; ++attempt) {
      const std::string name = path + "." + randomSuffix();
      const std::wstring wide = wideName(name, "cannot write");
      HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, SHARE_ALL, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 100) continue;
        failWith(error, "cannot write", path);
      }
      setRemovedOnClose(handle, true);
      writable_.insert(reinterpret_cast<std::intptr_t>(handle));
      return File(*this, reinterpret_cast<std::intptr_t>(handle), path, name);
    }
  }

  std::uint64_t copyRange(File& from, File& to, std::uint64_t offset, std::uint64_t length) override {
    HANDLE in = handleOf(from), out = handleOf(to);
    const LARGE_INTEGER inPosition = positionOf(in, "cannot read", from.path());
    const LARGE_INTEGER outPosition = positionOf(out, "cannot write", to.path());
    if (buffer_.empty()) buffer_.resize(1 << 20);
    std::uint64_t copied = 0;
    while (copied < length) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), length - copied));
      std::uint64_t readOffset = offset + copied;
      const std::size_t got = readSome(in, buffer_.data(), want, &readOffset, from.path());
      if (got == 0) break;
      std::uint64_t writeOffset = offset + copied;
      writeAll(out, std::string_view(buffer_.data(), got), &writeOffset, to.path());
      copied += got;
    }
    setPosition(in, inPosition, "cannot read", from.path());
    setPosition(out, outPosition, "cannot write", to.path());
    return copied;
  }

  void publish(File& file) override {
    const std::string& path = file.path();
    if (file.temporaryPath().empty()) return;
    const std::wstring from = wideName(file.temporaryPath(), "cannot write");
    const std::wstring to = wideName(path, "cannot write");
    HANDLE handle = handleOf(file);
    if (!setRemovedOnClose(handle, false)) fail("cannot write", path);
    // Write-through: the call returns once the new name is on the disk.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = ::GetLastError();
      setRemovedOnClose(handle, true);
      failWith(error, "cannot write", path);
    }
    file.setTemporaryPath("");
    // From here on an ordinary file: the handle that could delete it is
    // given up for one opened by its new name, which other programs can
    // open beside (a handle with delete access keeps out those that do not
    // share it) and which the system names by its new path.
    const std::uint64_t index = infoOf(file).identity.index;
    HANDLE reopened = ::CreateFileW(to.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reopened == INVALID_HANDLE_VALUE) return;  // the old handle serves
    FileInfo now;
    if (!infoFrom(reopened, now) || now.identity.index != index) {
      ::CloseHandle(reopened);  // another file got there first: keep ours
      return;
    }
    writable_.erase(file.handle());
    file = File(*this, reinterpret_cast<std::intptr_t>(reopened), path);
    writable_.insert(file.handle());
  }

  // Notes would need alternate data streams, which a copy to a FAT stick
  // or a zip loses: none are kept, and the run goes without.
  bool setNote(File&, const std::string&, const std::string&) override { return false; }
  std::optional<std::string> noteOf(File&, const std::string&) override { return std::nullopt; }
  void removeNote(File&, const std::string&) override {}

  void remove(const std::string& path) override {
    const std::wstring name = wideName(path, "cannot write");
    if (::DeleteFileW(name.c_str())) return;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) failWith(error, "cannot write", path);
  }

  void close(File& file) override {
    HANDLE handle = handleOf(file);
    const bool writing = writable_.erase(file.handle()) > 0;
    const std::string path = file.path();
    const std::string temporary = file.temporaryPath();
    const int unsynced = background_.finish(file.handle());
    file.release();
    const bool closed = ::CloseHandle(handle) != 0;
    const DWORD error = ::GetLastError();
    if (!temporary.empty()) removeName(temporary);
    if (unsynced != 0) failWith(static_cast<DWORD>(unsynced), "cannot write", path);
    if (!closed) failWith(error, writing ? "cannot write" : "cannot read", path);
  }

  void discard(File& file) noexcept override {
    HANDLE handle = handleOf(file);
    writable_.erase(file.handle());
    const std::string temporary = file.temporaryPath();
    background_.finish(file.handle());
    file.release();
    ::CloseHandle(handle);
    if (!temporary.empty()) removeName(temporary);
  }

 private:
  static constexpr std::uint64_t LOCK_OFFSET = 0x7FFFFFFFFFFFFFFE;

  std::unordered_set<std::intptr_t> writable_;
  std::vector<char> buffer_;
  BackgroundSync background_{flushBuffersOf};
};

}  // namespace

DiskInterface& systemDisk() {
  static Win32Disk disk;
  return disk;
}
