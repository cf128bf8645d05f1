// Rewrites one G0/G1 line: keeps the extruder position current and cuts an
// XY move into short segments written as radius (X) and angle (Y).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "converter/machine_state.h"
#include "converter/output_buffer.h"

// The ordered words of a move line: split at spaces, empty words dropped, a
// leading feed word moved last, and a Z word standing before X moved after
// the X and Y words.
void orderMoveWords(std::string_view line, std::vector<std::string_view>& words,
                    std::ostream& console);

class MoveConverter {
 public:
  MoveConverter(MachineState& state, OutputBuffer& out, std::ostream& console)
      : state_(state), out_(out), console_(console) {}

  // Handles a trimmed line containing "G0 " or "G1 ". Returns true when it
  // wrote the line's replacement; false leaves the line to be written as is.
  // Throws std::range_error for a move that cannot be converted.
  bool convert(std::string_view line, std::int64_t lineNumber);

  // The angle last written on a Y word.
  double lastEmittedAngle() const { return lastEmittedAngle_; }

 private:
  void convertXYMove(int ePos, double e, std::string_view line, std::int64_t lineNumber);
  void writeSegmentLine(std::size_t lineLength, int ePos, double radius, double angle,
                        double extruder);

  MachineState& state_;
  OutputBuffer& out_;
  std::ostream& console_;
  double lastEmittedAngle_ = 0;
  // Reused from line to line so that a line costs no allocation.
  std::vector<std::string_view> words_;
  std::string retractWord_;
};
