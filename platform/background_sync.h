// One sync of a file at a time in a thread of its own, for the disks'
// syncSoon: the disk takes a long output while the pass goes on. Its
// failure is kept for the file's next sync or close, which would not always
// see it again (Linux reports a failed write-back once per descriptor).
#pragma once

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

class BackgroundSync {
 public:
  // Syncs the file of `handle`: 0, or the system's error code.
  using Sync = int (*)(std::intptr_t handle);

  explicit BackgroundSync(Sync sync) : sync_(sync) {}
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;
  ~BackgroundSync() {
    if (held_) finish(handle_);
  }

  // Starts one on `handle` unless one is at it: the error of the one before
  // on it, or 0.
  int start(std::intptr_t handle) {
    if (running_) return 0;
    if (held_ && handle_ != handle) return 0;  // another file's result waits for its sync or close
    if (const int error = finish(handle)) return error;
    held_ = true;
    handle_ = handle;
    running_ = true;
    try {
      thread_ = std::thread([this, handle] {
        error_ = sync_(handle);
        running_ = false;
      });
    } catch (const std::system_error&) {
      running_ = false;  // no thread to spare: the last sync does it all
      held_ = false;
    }
    return 0;
  }

  // Waits for the one on `handle`, if any: its error, or 0.
  int finish(std::intptr_t handle) {
    if (!held_ || handle != handle_) return 0;
    if (thread_.joinable()) thread_.join();
    held_ = false;
    const int error = error_;
    error_ = 0;
    return error;
  }

 private:
  Sync sync_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  bool held_ = false;  // a sync was started on handle_ and not finished
  std::intptr_t handle_ = 0;
  int error_ = 0;  // read after the join only
};
