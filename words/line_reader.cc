/*
 * Cuts a stream of bytes into lines at each '\n' and hands them out as views into one buffer,
 * which the next call may move or overwrite. The bytes from begin_ up to end_ are read but not yet
 * given out, and fill() adds more behind them. A line that reaches the longest length comes in
 * parts: its start from nextLine, the rest from nextPiece, with cut_ set until its end is met.
 */
#include "words/line_reader.h"

#include <algorithm>
#include <cstring>

namespace words {

namespace {

bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Holds only a view of `bytes`, so the memory must outlive the reader. Ten bytes with largestRead
// 4 come as 4, 4, 2 and then 0, which means the end.
LineReader::Read readFromMemory(std::string_view bytes, std::size_t largestRead) {
  return [bytes, largestRead, offset = std::size_t{0}](char* buffer, std::size_t capacity) mutable {
    std::size_t n = std::min({capacity, largestRead, bytes.size() - offset});
    bytes.copy(buffer, n, offset);
    offset += n;
    return n;
  };
}

LineReader::LineReader(Read read, std::size_t blockSize, std::size_t longestLine)
    : read_(std::move(read)), buffer_(blockSize), longestLine_(longestLine) {}

bool LineReader::nextLine(std::string_view& line) {
  std::string_view rest;
  while (cut_ && nextPiece(rest)) {
  }
  const bool dropBlanks = longestLine_ != std::numeric_limits<std::size_t>::max();
  std::size_t searchFrom = begin_;
  bool dropped = false;  // a line of blanks alone is still a line
  for (;;) {
    if (dropBlanks) {
      const std::size_t from = begin_;
      while (begin_ < end_ && isLeadingBlank(buffer_[begin_])) ++begin_;
      dropped = dropped || begin_ != from;
      searchFrom = std::max(searchFrom, begin_);
    }
    const char* start = buffer_.data() + begin_;
    const void* feed = std::memchr(buffer_.data() + searchFrom, '\n', end_ - searchFrom);
    if (feed != nullptr) {
      std::size_t length = static_cast<const char*>(feed) - start;
      line = std::string_view(start, length);
      begin_ += length + 1;
      return true;
    }
    std::size_t scanned = end_ - begin_;
    // Hands out all that is buffered, which may be more than the limit. Asking for scanned > 0
    // keeps a limit of 0 from giving empty lines without end.
    if (scanned > 0 && scanned >= longestLine_) {
      line = std::string_view(start, scanned);
      begin_ = end_;
      cut_ = true;
      return true;
    }
    if (!fill()) {
      // A last line without '\n' still counts, while "a\n" ends after one line.
      if (begin_ == end_ && !dropped) return false;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    // fill() may have moved the line to the front, so the place is counted from begin_ anew.
    searchFrom = begin_ + scanned;
  }
}

bool LineReader::nextPiece(std::string_view& piece) {
  if (!cut_) return false;
  if (begin_ == end_ && !fill()) {
    cut_ = false;
    return false;
  }
  const char* start = buffer_.data() + begin_;
  const void* feed = std::memchr(start, '\n', end_ - begin_);
  if (feed == nullptr) {
    piece = std::string_view(start, end_ - begin_);
    begin_ = end_;
    return true;
  }
  const std::size_t length = static_cast<const char*>(feed) - start;
  piece = std::string_view(start, length);
  begin_ += length + 1;
  cut_ = false;
  return true;
}

// Moves the unfinished line to the front and reads more after it, growing
// the buffer for a line longer than it up to the longest line whole. False
// once the source has ended.
bool LineReader::fill() {
  if (atEnd_) return false;
  std::size_t kept = end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
    begin_ = 0;
    end_ = kept;
  }
  // Full from the front, so one line takes it all: from 4 bytes, a line of 10 grows it to 8, then
  // 16.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  std::size_t got = read_(buffer_.data() + end_, buffer_.size() - end_);
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += got;
  return true;
}

}  // namespace words
