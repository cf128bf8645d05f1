// Splits a byte source into lines without copying each one: a line is a view
// into a block buffer that grows only for a line longer than itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace converter {

class LineReader {
 public:
  // Fills up to `capacity` bytes, returns how many; 0 means the end.
  using Read = std::function<std::size_t(char* buffer, std::size_t capacity)>;

  explicit LineReader(Read read, std::size_t blockSize = 1 << 20);

  // The next line without its line feed. A last line with no line feed
  // still counts; an empty source has no lines.
  bool nextLine(std::string_view& line);

 private:
  bool fill();

  Read read_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

// A byte source over `bytes` (which must outlive it), handing out at most
// `largestRead` bytes a read, as a pipe or a slow disk might.
LineReader::Read readFromMemory(std::string_view bytes,
                                std::size_t largestRead = static_cast<std::size_t>(-1));

}  // namespace converter
