// Splits a byte source into lines without copying each one: a line is a view
// into a block buffer that grows only for a line longer than itself, and
// only up to the longest line asked for: a longer line comes in pieces.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace words {

class LineReader {
 public:
  // Fills up to `capacity` bytes, returns how many; 0 means the end.
  using Read = std::function<std::size_t(char* buffer, std::size_t capacity)>;

  // Lines up to `longestLine` bytes come whole. With a limit, the blanks at
  // a line's start (space, tab, CR, form feed, vertical tab) are dropped, so
  // that they do not count toward it.
  explicit LineReader(Read read, std::size_t blockSize = 1 << 20,
                      std::size_t longestLine = std::numeric_limits<std::size_t>::max());

  // The next line without its line feed. A last line with no line feed
  // still counts; an empty source has no lines. For a line longer than the
  // limit, its first piece (at least `longestLine` bytes), and lineIsCut();
  // the rest of a line not read by nextPiece is skipped.
  bool nextLine(std::string_view& line);

  // The line goes on after the piece last given.
  bool lineIsCut() const { return cut_; }

  // The next piece of a cut line; false once it has ended.
  bool nextPiece(std::string_view& piece);

 private:
  bool fill();

  Read read_;
  std::vector<char> buffer_;
  std::size_t longestLine_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool cut_ = false;
};

// A byte source over `bytes` (which must outlive it), handing out at most
// `largestRead` bytes a read, as a pipe or a slow disk might.
LineReader::Read readFromMemory(std::string_view bytes,
                                std::size_t largestRead = static_cast<std::size_t>(-1));

}  // namespace words
