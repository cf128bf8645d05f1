// Writes the segment lines of one move, whatever its shape: each segment end
// becomes a radius on X and an unwrapped angle on Y, with its share of the
// extrusion and the centre overrides it calls for. Straight moves and arcs
// feed it their segment end points.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "converter/machine_state.h"
#include "converter/output_buffer.h"

// The words a move's segment lines carry: the command, then X and Y, then
// `carried` in order with the E word written at `extruderSlot`.
struct SegmentWords {
  std::string_view command;
  std::vector<std::string_view> carried;  // trimmed
  int extruderSlot = -1;                  // index into `carried`; -1: no E word
};

class SegmentWriter {
 public:
  SegmentWriter(MachineState& state, OutputBuffer& out) : state_(state), out_(out) {}

  // Starts a move of `segments` segments (at least 1) whose E word, if any,
  // holds `extruder`. `line` and `lineNumber` name the move in refusals.
  void startMove(const SegmentWords& words, int segments, double extruder, std::string_view line,
                 std::int64_t lineNumber);

  // Writes the next segment, ending at the Cartesian point (x, y).
  void writeSegment(double x, double y);

  // Ends the move at its exact target (x, y): the state takes the target,
  // not the last segment's rounded end, and the angle is re-based when it
  // has grown too large.
  void finishMove(double x, double y);

  // The angle last written on a Y word.
  double lastEmittedAngle() const { return lastEmittedAngle_; }

 private:
  double nextExtruderPosition() const;
  void writeLine(double radius, double angle, double extruder);
  void rebaseAngleIfLarge();

  MachineState& state_;
  OutputBuffer& out_;
  double lastEmittedAngle_ = 0;

  // The move being written.
  const SegmentWords* words_ = nullptr;
  std::string_view line_;
  std::int64_t lineNumber_ = 0;
  std::size_t lineBytes_ = 0;  // room for a segment line's kept words
  bool writesExtruder_ = false;
  bool retracting_ = false;  // until the first segment has applied it
  bool retracted_ = false;   // later segments repeat the first one's E
  double stepE_ = 0;
  double retractedE_ = 0;
  double savedE_ = 0;
};

// Throws std::range_error naming the input line, cut to a readable length.
[[noreturn]] void refuseMove(std::int64_t lineNumber, const char* reason, std::string_view line);
