// Collects output text and hands it on in large blocks: one system call per
// block instead of one per line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class OutputBuffer {
 public:
  using Drain = std::function<void(std::string_view)>;

  explicit OutputBuffer(Drain drain, std::size_t blockSize = 1 << 20)
      : drain_(std::move(drain)), blockSize_(blockSize) {
    pending_.reserve(blockSize_ + 4096);
  }

  // The text being assembled; append to it, then call lineDone().
  std::string& text() { return pending_; }

  void append(std::string_view s) { pending_.append(s); }
  void append(char c) { pending_.push_back(c); }

  void lineDone() {
    if (pending_.size() >= blockSize_) flush();
  }

  void flush() {
    if (pending_.empty()) return;
    drain_(pending_);
    pending_.clear();
  }

 private:
  Drain drain_;
  std::size_t blockSize_;
  std::string pending_;
};
