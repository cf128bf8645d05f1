// A move the conversion cannot rewrite faithfully stops the pass, naming
// its input line.
#pragma once

#include <cstdint>
#include <string_view>

#include "words/line.h"

namespace converter {

// Throws std::range_error naming the input line, cut to a readable length.
[[noreturn]] void refuseMove(std::int64_t lineNumber, const char* reason, std::string_view line);
[[noreturn]] inline void refuseMove(const words::Line& line, const char* reason) {
  refuseMove(line.number, reason, line.text);
}

}  // namespace converter
