// A line too long to hold in memory, passed through a piece at a time:
// written trimmed, as a short line would be.
#pragma once

#include <cstdint>
#include <string_view>

#include "words/line_reader.h"
#include <functional>

namespace words {

// Where the text of a long line goes: pieces of it, and runs of one blank.
struct LongLineOut {
  std::function<void(std::string_view)> piece;
  std::function<void(char, std::uint64_t)> repeated;
};

// Writes the cut line whose first piece is `head` (blanks at its start
// dropped already), reading the rest from `in`, trimmed and ended by a line
// feed. Throws std::range_error naming `lineNumber` when its blanks are too
// mixed to hold back until the line's end shows whether they trail.
void writeLongLine(LineReader& in, std::string_view head, const LongLineOut& out,
                            std::int64_t lineNumber);

}  // namespace words
