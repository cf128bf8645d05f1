// A G-code file read line by line as its machine runs it: the steps of the
// head's path (what draws), and the filament fed.
#pragma once

#include <cstdint>

#include "words/line_reader.h"
#include "view/head_path.h"
#include "view/layers.h"

namespace view {

struct GcodeReader {
  explicit GcodeReader(words::LineReader& lines) : lines(lines) {}

  words::LineReader& lines;
  Firmware firmware;
  GcodeLine line;
  std::uint64_t lineNumber = 0;
  std::uint64_t motionLines = 0;  // lines that name X or Y in a move
  double filament = 0;            // E fed, retractions taken off
  double filamentWithFlow = 0;    // the same with each move's M221 factor
  double seconds = 0;             // every move's planned cruise time
  std::uint64_t untimedMoves = 0; // moves without a feed rate, left out of it
};

// Reads lines until one gives a step of the path: a move in X or Y (travel
// or extrusion), or a G92 that renames X or Y. False at the end of the file.
bool nextStep(GcodeReader& reader, Step& step);

}  // namespace view
