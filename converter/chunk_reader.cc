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
// The file is read in blocks of this size whatever the chunks' sizes, so
// that the reads a run makes do not hang on how its chunks fell.
constexpr std::size_t READ_BLOCK = 1 << 20;

}  // namespace

ChunkReader::ChunkReader(words::LineReader::Read source, std::size_t chunkBytes)
    : source_(words::checkedText(std::move(source))),
      chunkBytes_(std::clamp<std::size_t>(chunkBytes, 1, LONGEST_CHUNK_LINE)) {}

std::int64_t ChunkReader::linesIn(const std::vector<char>& bytes) {
  const auto feeds = std::count(bytes.begin(), bytes.end(), '\n');
  return feeds + (!bytes.empty() && bytes.back() != '\n');
}

// Reads one more block after the bytes held; false at the end.
bool ChunkReader::readBlock() {
  if (atEnd_) return false;
  if (begin_ > 0) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(begin_));
    begin_ = 0;
  }
  const std::size_t from = held_.size();
  held_.resize(from + READ_BLOCK);
  std::size_t got = 0;
  try {
    got = source_(held_.data() + from, READ_BLOCK);
  } catch (const words::NotText& fault) {
    fault_ = fault.what();
  }
  held_.resize(from + got);
  atEnd_ = got == 0;
  return !atEnd_;
}

ChunkReader::Next ChunkReader::next(std::vector<char>& bytes, std::size_t chunkBytes) {
  std::size_t wanted = chunkBytes > 0 ? std::clamp<std::size_t>(chunkBytes, 1, LONGEST_CHUNK_LINE) : chunkBytes_;
  for (std::size_t searched = 0;;) {
    while (held_.size() - begin_ < wanted && readBlock()) {
    }
    const char* const start = held_.data() + begin_;
    const std::size_t held = held_.size() - begin_;
    const std::size_t window = std::min(wanted, held);
    const char* feed = nullptr;
    for (const char* p = start + window; p > start + searched && feed == nullptr; --p)
      if (p[-1] == '\n') feed = p;
    if (feed != nullptr) {
      bytes.assign(start, feed);
      begin_ += static_cast<std::size_t>(feed - start);
      // The end is read before the last chunk is handed on.
      if (begin_ == held_.size()) readBlock();
      return Next::chunk;
    }
    searched = window;
    if (window >= LONGEST_CHUNK_LINE) return Next::longLine;
    if (window < held || !atEnd_) {
      wanted = std::min(std::max(wanted, window) * 2, LONGEST_CHUNK_LINE);
      continue;
    }
    // The file's end, after every line feed.
    if (!fault_.empty()) return Next::fault;
    if (held == 0) return Next::end;
    bytes.assign(start, start + held);
    begin_ = held_.size();
    return Next::chunk;
  }
}

words::LineReader::Read ChunkReader::rest() {
  return [this](char* buffer, std::size_t capacity) {
    if (begin_ < held_.size()) {
      const std::size_t n = std::min(capacity, held_.size() - begin_);
      std::memcpy(buffer, held_.data() + begin_, n);
      begin_ += n;
      return n;
    }
    return source_(buffer, capacity);
  };
}

}  // namespace converter
