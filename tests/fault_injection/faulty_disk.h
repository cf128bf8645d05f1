// A disk that forwards every call to another and, at chosen calls, makes it
// fail, stops the run there as a signal would, ends it as a kill would, or
// first changes the files under it as another program might: a new file
// renamed over the input, a link put in its place, the input moved away or
// written to. The run's backup, lock, rewrite and restore are so tested in
// the test process, and fuzzed.
#pragma once

#include <map>
#include <string>

#include "platform/disk_interface.h"

enum class Disturbance {
  fail,         // the call fails with EIO
  interrupt,    // the call throws Interrupted(SIGINT), as the next safe point after a Ctrl-C would
  crash,        // the call throws Crash: the run ends without its failure handling
  renameOver,   // before the call, a new file is renamed over the input
  swapForLink,  // before the call, the input's name becomes a link to a new file
  moveAway,     // before the call, the input is renamed elsewhere
  append,       // before the call, another program appends to the input
};
inline constexpr int DISTURBANCES = 7;

// What a `crash` throws: no std::exception, so that no handler of the run
// catches it (destructors still run, unlike a real kill).
struct Crash {};

// The names the disturbances use, in the input's folder.
struct DisturbedFiles {
  std::string input;      // the input's path
  std::string fresh;      // the new file renamed over it, or linked to
  std::string elsewhere;  // where the input is moved away to
};
inline const std::string FRESH_TEXT = "G28\nM117 a new export\n";
inline const std::string APPENDED_TEXT = "M117 written by another program\n";

class FaultyDisk : public DiskInterface {
 public:
  FaultyDisk(DiskInterface& inner, DisturbedFiles files) : inner_(inner), files_(std::move(files)) {}

  // Disturbs the `call`-th call (from 1), replacing what was set for it.
  void inject(long call, Disturbance what) { injections_[call] = what; }
  // How many calls were made so far.
  long calls() const { return calls_; }
  // Whether the input was renamed over, swapped or moved away.
  bool inputReplaced() const { return inputReplaced_; }
  // How many times another program appended to the input.
  int appends() const { return appends_; }

  std::optional<FileInfo> infoAt(const std::string& path) override;
  bool existsAt(const std::string& path) override;
  FileInfo infoOf(File& file) override;
  File openForReading(const std::string& path, FileInfo& info) override;
  std::size_t read(File& file, char* buffer, std::size_t capacity) override;
  std::size_t readAt(File& file, char* buffer, std::size_t capacity, std::uint64_t offset) override;
  LockResult lockExclusive(File& file) override;
  File openForWriting(const std::string& path) override;
  void write(File& file, std::string_view bytes) override;
  void truncate(File& file, std::uint64_t length) override;
  void sync(File& file) override;
  void syncSoon(File& file) override;
  File createTemporaryBeside(const std::string& path, std::optional<std::uint32_t> permissions) override;
  std::uint64_t copyRange(File& from, File& to, std::uint64_t offset, std::uint64_t length) override;
  void publish(File& file) override;
  bool setNote(File& file, const std::string& name, const std::string& value) override;
  std::optional<std::string> noteOf(File& file, const std::string& name) override;
  void removeNote(File& file, const std::string& name) override;
  void remove(const std::string& path) override;
  void close(File& file) override;
  void discard(File& file) noexcept override;

 private:
  // Counts the call and disturbs it if asked; `verb` and `path` name the
  // failure it raises.
  void next(const char* verb, const std::string& path);
  File adopted(File file);
  // For the calls that never throw: true (the call counted) when the next
  // call is to fail.
  bool failsNext();

  DiskInterface& inner_;
  DisturbedFiles files_;
  std::map<long, Disturbance> injections_;
  long calls_ = 0;
  bool inputReplaced_ = false;
  int appends_ = 0;
};
