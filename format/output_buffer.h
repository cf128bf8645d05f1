// Collects output text and hands it on in large blocks: one system call per
// block instead of one per line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace format {

class OutputBuffer {
 public:
  using Drain = std::function<void(std::string_view)>;

  explicit OutputBuffer(Drain drain, std::size_t blockSize = 1 << 20)
      : drain_(std::move(drain)), buffer_(blockSize) {}

  // Room for `bytes` more bytes of whole lines; write there, then commit().
  // Whole lines are handed on, since room is asked for a line at a time.
  char* reserve(std::size_t bytes) {
    if (buffer_.size() - used_ < bytes) {
      flush();
      if (buffer_.size() < bytes) buffer_.resize(bytes);
    }
    return buffer_.data() + used_;
  }

  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  // A whole line; the line feed is added.
  void appendLine(std::string_view line) {
    char* p = reserve(line.size() + 1);
    if (!line.empty()) std::memcpy(p, line.data(), line.size());  // an empty view may hold no pointer
    p[line.size()] = '\n';
    commit(p + line.size() + 1);
  }

  // Whole lines, each already ended by its line feed.
  void appendLines(std::string_view lines) {
    char* p = reserve(lines.size());
    std::memcpy(p, lines.data(), lines.size());
    commit(p + lines.size());
  }

  // Text of a line too long to hold, in block-sized pieces: the only case in
  // which part of a line is handed on.
  void appendPiece(std::string_view text) {
    while (!text.empty()) {
      if (used_ == buffer_.size()) flush();
      const std::size_t n = std::min(text.size(), buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, text.data(), n);
      used_ += n;
      text.remove_prefix(n);
    }
  }

  void appendRepeated(char c, std::uint64_t count) {
    while (count > 0) {
      if (used_ == buffer_.size()) flush();
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size() - used_));
      std::memset(buffer_.data() + used_, c, n);
      used_ += n;
      count -= n;
    }
  }

  void flush() {
    if (used_ == 0) return;
    drain_(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

 private:
  Drain drain_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace format
