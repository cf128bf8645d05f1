/*
 * Finds line feeds in a block buffer whose unread bytes lie from begin_ up to end_, refilling it
 * when no feed is left. A refill may move or reallocate those bytes, so a returned view holds only
 * until the next call.
 */
#include "converter/line_reader.h"

#include <algorithm>
#include <cstring>

namespace converter {

LineReader::Read readFromMemory(std::string_view bytes, std::size_t largestRead) {
  return [bytes, largestRead, offset = std::size_t{0}](char* buffer, std::size_t capacity) mutable {
    // A `largestRead` of 0 would look like the end of the source.
    std::size_t n = std::min({capacity, largestRead, bytes.size() - offset});
    bytes.copy(buffer, n, offset);
    offset += n;
    return n;
  };
}

LineReader::LineReader(Read read, std::size_t blockSize)
    : read_(std::move(read)), buffer_(blockSize) {}

bool LineReader::nextLine(std::string_view& line) {
  std::size_t searchFrom = begin_;
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const void* feed = std::memchr(buffer_.data() + searchFrom, '\n', end_ - searchFrom);
    if (feed != nullptr) {
      std::size_t length = static_cast<const char*>(feed) - start;
      line = std::string_view(start, length);
      begin_ += length + 1;
      return true;
    }
    std::size_t scanned = end_ - begin_;
    if (!fill()) {
      if (begin_ == end_) return false;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    // The refill may have moved the line to the front, so the position is worked out afresh; bytes
    // already searched are skipped.
    searchFrom = begin_ + scanned;
  }
}

// Moves the unfinished line to the front and reads more after it. False once
// the source has ended.
bool LineReader::fill() {
  if (atEnd_) return false;
  std::size_t kept = end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
    begin_ = 0;
    end_ = kept;
  }
  // Only a line filling the whole buffer gets here. The block size must be at least 1, as doubling
  // 0 makes no room.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  std::size_t got = read_(buffer_.data() + end_, buffer_.size() - end_);
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += got;
  return true;
}

}  // namespace converter
