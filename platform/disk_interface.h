// What the tools need of the file system, in one interface: the converter's
// backup, lock, rewrite and restore, and the preview's reading and page
// writing, go through it and through nothing else. One implementation per
// system (posix_disk.cc; others beside it) and test doubles that wrap one
// (tests/fault_injection/faulty_disk.h) to fail, stop or disturb chosen
// calls.
//
// Paths are byte strings as the core holds them: on POSIX the bytes as
// typed; on a system with UTF-16 names, UTF-8, converted at each call.
//
// Every failing call throws std::system_error (or std::runtime_error where
// there is no system error code) whose what() is the exact text the run
// prints: "cannot read PATH: REASON" or "cannot write PATH: REASON", where
// PATH is the path the file was opened or created by (File::path()) and
// REASON the system's own text (std::generic_category's message on POSIX,
// so "Permission denied", "Is a directory", "File too large", ...; another
// system maps its codes to the errno value that fits, ENOENT, EACCES,
// EISDIR, ENOSPC, EFBIG, ..., and throws with std::generic_category, so
// that the run's messages, and the tests that read them, are the same;
// codes without one keep the system's own words). Each
// entry below says which of the two words it uses. Calls are not retried by
// the caller; an implementation retries on its own what the system asks to
// be retried (EINTR, short writes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class DiskInterface;

// Which file a name leads to, as the system tells files apart: device and
// inode on POSIX, volume serial number and file index on Windows. Two open
// files, or a file and a path, are the same file exactly when these are equal.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class FileKind { regular, directory, other };

// What the tools look at of a file. Plain values, no system types.
struct FileInfo {
  FileKind kind = FileKind::other;
  FileIdentity identity;
  std::uint64_t size = 0;
  // The last modification of the content, to the nanosecond where the system
  // keeps it so finely (Windows: 100 ns ticks given as nanoseconds).
  std::int64_t modifiedSeconds = 0;
  std::uint32_t modifiedNanoseconds = 0;
  // The permission bits rwxrwxrwx (0777 at most). On a system without them:
  // 0666, or 0444 for a read-only file.
  std::uint32_t permissions = 0;
};

// True when no program has written the file between the two looks: same
// size, same modification time to the nanosecond.
inline bool isUnchangedSince(const FileInfo& now, const FileInfo& before) {
  return now.size == before.size && now.modifiedSeconds == before.modifiedSeconds &&
         now.modifiedNanoseconds == before.modifiedNanoseconds;
}

// An open file, closed (quietly) when it goes out of scope through the disk
// that opened it. Move-only. `handle` is the system's own (a descriptor on
// POSIX, a HANDLE as an integer on Windows); only that disk reads it.
// `temporaryPath` is the name of a temporary file not yet published (empty
// for an ordinary file, and for an unnamed temporary that has no name).
class File {
 public:
  File() = default;
  File(DiskInterface& disk, std::intptr_t handle, std::string path, std::string temporaryPath = "")
      : disk_(&disk), handle_(handle), path_(std::move(path)), temporaryPath_(std::move(temporaryPath)) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept { *this = std::move(other); }
  File& operator=(File&& other) noexcept;
  ~File();

  bool isOpen() const { return disk_ != nullptr; }
  std::intptr_t handle() const { return handle_; }
  // The name in messages: the path it was opened by, or for a temporary the
  // path it is to replace.
  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporaryPath_; }
  void setTemporaryPath(std::string name) { temporaryPath_ = std::move(name); }

  // Hands the open file to `disk` (a wrapper taking over what its inner disk
  // opened), so that closing it goes through the wrapper.
  void moveTo(DiskInterface& disk) { disk_ = &disk; }
  // Forgets the file without closing it; for the disk that closes it.
  void release() { disk_ = nullptr; }

 private:
  DiskInterface* disk_ = nullptr;
  std::intptr_t handle_ = -1;
  std::string path_;
  std::string temporaryPath_;
};

enum class LockResult {
  locked,           // this run holds it
  heldByAnother,    // another open file holds it: another run on the same file
  unsupported,      // the file system offers no such lock; the file is left unlocked
};

class DiskInterface {
 public:
  virtual ~DiskInterface() = default;

  // --- Looking

  // The file `path` leads to, following links; nothing when there is none or
  // it cannot be looked at. Never throws for a missing file.
  virtual std::optional<FileInfo> infoAt(const std::string& path) = 0;
  // Whether anything at all is at `path`, a dangling link included (the
  // link itself is not followed).
  virtual bool existsAt(const std::string& path) = 0;
  // The file as it is now. Throws "cannot read".
  virtual FileInfo infoOf(File& file) = 0;

  // --- Reading

  // Opens an existing regular file for reading, following links, and fills
  // `info` as infoOf would. A directory is refused with the system's own
  // reason ("cannot read PATH: Is a directory"); a FIFO, device or socket
  // with std::runtime_error "cannot read PATH: not a regular file", without
  // waiting for a writer or touching a device. Throws "cannot read".
  virtual File openForReading(const std::string& path, FileInfo& info) = 0;
  // Reads up to `capacity` bytes at the file's position and moves it on;
  // 0 only at the end. Throws "cannot read".
  virtual std::size_t read(File& file, char* buffer, std::size_t capacity) = 0;
  // Reads up to `capacity` bytes at `offset`; the file's position is left as
  // it was. 0 only at or past the end. Throws "cannot read".
  virtual std::size_t readAt(File& file, char* buffer, std::size_t capacity, std::uint64_t offset) = 0;

  // --- The lock

  // Takes an exclusive, advisory lock on the whole file without waiting,
  // held until this File is closed. Any other open file of the same file,
  // in this process or another, opened by any of its names, then gets
  // heldByAnother. Other opens of the file by this process (for writing,
  // say) neither take nor drop it, and the lock must not keep them from
  // reading, writing or cutting the file (it keeps other runs off, not
  // I/O: a byte-range lock that blocks writes through other handles would
  // not do). Where the system offers no such lock,
  // or fails for another reason, returns unsupported: the run goes on
  // unlocked rather than failing. Never throws.
  virtual LockResult lockExclusive(File& file) = 0;

  // --- Rewriting a file in place

  // Opens the existing file at `path` for writing, following links: never
  // creates it, never truncates it, never changes its identity, mode, owner
  // or links; the position is at offset 0. A directory is refused with the
  // system's reason, a FIFO, device or socket with "not a regular file"
  // without blocking or touching a device. The caller compares
  // infoOf(result).identity with the file it means. Throws "cannot write"
  // (a file without write permission, a read-only file system: the
  // system's reason).
  virtual File openForWriting(const std::string& path) = 0;
  // Writes all of `bytes` at the file's position and moves it on. Throws
  // "cannot write" (a full disk, a file-size limit: the system's reason,
  // never a signal that ends the process).
  virtual void write(File& file, std::string_view bytes) = 0;
  // Sets the file's length to `length`, cutting off or adding zeros at the
  // end; the position is not moved. Throws "cannot write".
  virtual void truncate(File& file, std::uint64_t length) = 0;
  // Returns once the file's content and length are on the disk. Throws
  // "cannot write".
  virtual void sync(File& file) = 0;
  // Starts putting what was written to `file` so far on the disk without
  // waiting, unless the one started before is still at it: a long output so
  // reaches the disk while the rest of it is made, and the sync that ends it
  // has little left to do. A background sync that failed is reported by the
  // next syncSoon, sync or close of the file ("cannot write"). Where the
  // system has no such thing, does nothing.
  virtual void syncSoon(File& file) { (void)file; }

  // --- New files beside a path

  // Creates a new, empty temporary file in the folder of `path` (the part
  // of `path` before its last '/', or the working folder), open for reading
  // and writing at offset 0, that nobody else can open, with the permission
  // bits `permissions` exactly (nothing: those of a new file, the umask
  // applied). Where the system allows, the file has no name at all until
  // publish(), so that a run killed at any moment before leaves nothing
  // behind; elsewhere its name is PATH.XXXXXX (six random characters: the
  // tool never reads such a name as a backup), kept in temporaryPath().
  // File::path() is `path`. Throws "cannot write" naming `path`.
  virtual File createTemporaryBeside(const std::string& path,
                                     std::optional<std::uint32_t> permissions) = 0;
  // Copies up to `length` bytes of `from`, starting at `offset`, to the same
  // offset of `to`, in the kernel where it can (a clone where the file
  // system shares blocks); the positions of both files are left as they
  // were. Returns how many bytes were copied, which may be fewer than
  // asked (the caller calls again from there); 0 only at or past the end
  // of `from`. Throws "cannot write" naming `to` (the system does not always
  // tell which side failed).
  virtual std::uint64_t copyRange(File& from, File& to, std::uint64_t offset, std::uint64_t length) = 0;
  // Puts the temporary `file` (from createTemporaryBeside, synced by the
  // caller) at File::path(), in place of whatever was there: afterwards the
  // path holds either its old file or this one, never a part of either, and
  // the change of name is on the disk. The file stays open and is from then
  // on an ordinary file (temporaryPath() empty), still readable. Throws
  // "cannot write" naming File::path(); the temporary is then still
  // unpublished and still open.
  virtual void publish(File& file) = 0;

  // --- Notes kept with a file

  // A short named text kept with the file itself (an extended attribute on
  // POSIX), which follows it through renames and is lost with it: whose
  // backup a file is, and whether a run is still rewriting from it. Where
  // the file system keeps no such notes, or refuses this one, setNote
  // returns false and the caller goes without; neither call throws.
  virtual bool setNote(File& file, const std::string& name, const std::string& value) = 0;
  // The note's value; nothing when the file has none or the system keeps
  // none.
  virtual std::optional<std::string> noteOf(File& file, const std::string& name) = 0;
  // Removes the note; a missing one is no failure. Never throws.
  virtual void removeNote(File& file, const std::string& name) = 0;

  // --- Removing and closing

  // Both of these leave `file` not open (File::release()), so that its
  // destructor does nothing more.

  // Removes the name `path` (not a folder); a missing name is no failure.
  // Throws "cannot write".
  virtual void remove(const std::string& path) = 0;
  // Closes the file, reporting what a close reports (data that never
  // reached the file); an unpublished temporary is removed. `file` is closed
  // afterwards even when this throws. Throws "cannot write" for a file open
  // for writing, "cannot read" otherwise.
  virtual void close(File& file) = 0;
  // The same, for a file given up on: never throws, reports nothing. What
  // File's destructor calls.
  virtual void discard(File& file) noexcept = 0;
};

// The system's own disk.
DiskInterface& systemDisk();

inline File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (disk_ != nullptr) disk_->discard(*this);
    disk_ = other.disk_;
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    temporaryPath_ = std::move(other.temporaryPath_);
    other.disk_ = nullptr;
    other.handle_ = -1;
  }
  return *this;
}

inline File::~File() {
  if (disk_ != nullptr) disk_->discard(*this);
}
