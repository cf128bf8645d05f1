#include "converter/chunk_reader.h"

#include <algorithm>
#include <cstring>

#include "words/text_source.h"

namespace converter {

namespace {

// A line with no line feed this far on is left to the pass that goes line
// after line, which holds a line up to 1 MiB and streams a longer one: so no
// chunk holds a line the pass would cut.
constexpr std::size_t LONGEST_CHUNK_LINE = 512 << 10;

}  // namespace

ChunkReader::ChunkReader(words::LineReader::Read source, std::size_t chunkBytes)
    : source_(words::checkedText(std::move(source))), chunkBytes_(std::clamp<std::size_t>(chunkBytes, 1, LONGEST_CHUNK_LINE)) {}

std::int64_t ChunkReader::linesIn(const std::vector<char>& bytes) {
  const auto feeds = std::count(bytes.begin(), bytes.end(), '\n');
  return feeds + (!bytes.empty() && bytes.back() != '\n');
}

ChunkReader::Next ChunkReader::next(std::vector<char>& bytes, std::size_t chunkBytes) {
  bytes.swap(carry_);
  carry_.clear();
  std::size_t wanted = chunkBytes > 0 ? std::clamp<std::size_t>(chunkBytes, 1, LONGEST_CHUNK_LINE) : chunkBytes_;
  for (std::size_t searched = 0;;) {
    while (bytes.size() < wanted && !atEnd_) {
      const std::size_t from = bytes.size();
      bytes.resize(wanted);
      std::size_t got = 0;
      try {
        got = source_(bytes.data() + from, wanted - from);
      } catch (const words::NotText& fault) {
        fault_ = fault.what();
      }
      bytes.resize(from + got);
      atEnd_ = got == 0;
    }
    const auto feed = std::find(std::make_reverse_iterator(bytes.end()),
                                std::make_reverse_iterator(bytes.begin() + static_cast<std::ptrdiff_t>(searched)), '\n');
    if (feed.base() != bytes.begin() + static_cast<std::ptrdiff_t>(searched)) {
      carry_.assign(feed.base(), bytes.end());
      bytes.erase(feed.base(), bytes.end());
      return Next::chunk;
    }
    searched = bytes.size();
    if (bytes.size() >= LONGEST_CHUNK_LINE) {
      bytes.swap(carry_);
      return Next::longLine;
    }
    if (atEnd_) {
      if (!fault_.empty()) return Next::fault;
      return bytes.empty() ? Next::end : Next::chunk;
    }
    wanted = std::min(std::max(wanted, bytes.size()) * 2, LONGEST_CHUNK_LINE);
  }
}

words::LineReader::Read ChunkReader::rest() {
  return [this, offset = std::size_t{0}](char* buffer, std::size_t capacity) mutable {
    if (offset < carry_.size()) {
      const std::size_t n = std::min(capacity, carry_.size() - offset);
      std::memcpy(buffer, carry_.data() + offset, n);
      offset += n;
      return n;
    }
    return source_(buffer, capacity);
  };
}

}  // namespace converter
