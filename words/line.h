// One line of a file as the conversion is given it: its text and its number
// together, so that a refusal can quote the one and name the other. The text
// is a view into the reader's buffer: it lives until the next line is read.
#pragma once

#include <cstdint>
#include <string_view>

namespace words {

struct Line {
  std::string_view text;
  std::int64_t number = 0;
};

}  // namespace words
