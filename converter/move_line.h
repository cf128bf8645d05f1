// Rewrites one G0/G1 line: keeps the extruder position current and cuts an
// XY move into short segments written as radius (X) and angle (Y).
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "converter/machine_state.h"
#include "converter/output_buffer.h"
#include "converter/segment_writer.h"

// The ordered words of a move line: split at spaces, empty words dropped, a
// leading feed word moved last, and a Z word standing before X moved after
// the X and Y words.
void orderMoveWords(std::string_view line, std::vector<std::string_view>& words,
                    std::ostream& console);

class MoveConverter {
 public:
  MoveConverter(MachineState& state, OutputBuffer& out, std::ostream& console)
      : state_(state), console_(console), segments_(state, out) {}

  // Handles a trimmed line containing "G0 " or "G1 ". Returns true when it
  // wrote the line's replacement; false leaves the line to be written as is.
  // Throws std::range_error for a move that cannot be converted.
  bool convert(std::string_view line, std::int64_t lineNumber);

  // The angle last written on a Y word.
  double lastEmittedAngle() const { return segments_.lastEmittedAngle(); }

 private:
  void convertXYMove(int ePos, double e, std::string_view line, std::int64_t lineNumber);

  MachineState& state_;
  std::ostream& console_;
  SegmentWriter segments_;
  // Reused from line to line so that a line costs no allocation.
  std::vector<std::string_view> words_;
  SegmentWords segmentWords_;
};
