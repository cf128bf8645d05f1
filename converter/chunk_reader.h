// The bytes of a G-code file, checked for being text, handed on in chunks
// of whole lines: each cut after a line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "words/line_reader.h"

namespace converter {

class ChunkReader {
 public:
  // Chunks of about `chunkBytes` (a longer line makes its chunk longer), of
  // 512 KiB at most: a line with no line feed by then is left to rest().
  ChunkReader(words::LineReader::Read source, std::size_t chunkBytes);

  enum class Next {
    chunk,     // whole lines, the last of the file perhaps without its line feed
    end,       // the file has ended
    fault,     // the file is not text after the lines handed on (fault())
    longLine,  // a line too long to hold in a chunk begins: see rest()
  };

  // Fills `bytes` with the next chunk, of about `chunkBytes` when given.
  Next next(std::vector<char>& bytes, std::size_t chunkBytes = 0);

  // Why the file is not text, after Next::fault.
  const std::string& fault() const { return fault_; }

  // After Next::longLine: the rest of the file, from the line's first byte.
  words::LineReader::Read rest();

  // Lines in a chunk as the pass counts them.
  static std::int64_t linesIn(const std::vector<char>& bytes);

 private:
  bool readBlock();

  words::LineReader::Read source_;
  std::size_t chunkBytes_;
  std::vector<char> held_;  // read, not yet handed on from begin_
  std::size_t begin_ = 0;
  bool atEnd_ = false;
  std::string fault_;
};

}  // namespace converter
