// What a move's segment lines carry besides their numbers, and how the
// machine reads them: read from the move line, written by the segment writer.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace words {

struct CarriedWord {
  std::string_view text;
  bool firstSegmentOnly = false;  // a relative step of another axis: applied once
};

// The words a move's segment lines carry: the command, then X and Y, then
// `carried` in order with the E word written at `extruderSlot`.
struct SegmentWords {
  std::string_view command;
  std::vector<CarriedWord> carried;  // trimmed
  int extruderSlot = -1;             // index into `carried`; -1: no E word
};

// The bytes of the command and the carried words, each with a space: the
// room the fixed text of a segment line takes.
inline std::size_t keptBytesOf(const SegmentWords& words) {
  std::size_t bytes = words.command.size() + 1;
  for (const CarriedWord& word : words.carried) bytes += word.text.size() + 1;
  return bytes;
}

// How the machine reads the numbers the segment lines carry.
struct MoveModes {
  bool relativeMoves = false;     // G91: X and Y are steps from the last point
  bool relativeExtruder = false;  // M83 or G91: E is an amount, not a position
};

}  // namespace words
