// Everything one line of a file leaves for the lines after it: a pass cut
// into chunks starts each from such a value and checks, at the chunk's end,
// that it reached the next chunk's. Compared bit for bit, so that -0 and +0
// and the NaNs that mean "none yet" tell apart as the converter tells them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "converter/arc.h"
#include "converter/machine_state.h"
#include "converter/segment_words.h"

namespace converter {

// What the segment lines leave: the angle the machine was last told, what
// it holds after them, and the raw angle the bed stands at.
struct SegmentState {
  double lastEmittedAngle = 0;
  double machineRadius = 0;
  double machineAngle = 0;
  double lastRawAngle = 0;
};

struct ConversionState {
  MachineState machine;
  SegmentState segments;
  MoveModes modes;
  bool otherPlane = false;
  bool frameShifted = false;
  bool homedElsewhere = false;
  Point frameOffset = {0, 0};
  double printerRadius = 0, printerAngle = 0;
  // Exact mode's feeds (NaN: none yet) and Z.
  double slicerFeed = NAN;
  double machineFeed = NAN;
  double z = 0;
};

namespace state_detail {
inline bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
}  // namespace state_detail

inline bool operator==(const MachineState& a, const MachineState& b) {
  using state_detail::sameBits;
  return sameBits(a.lastKnownRadius, b.lastKnownRadius) && sameBits(a.lastKnownAngle, b.lastKnownAngle) &&
         sameBits(a.lastKnownX, b.lastKnownX) && sameBits(a.lastKnownY, b.lastKnownY) &&
         sameBits(a.lastKnownE, b.lastKnownE) && sameBits(a.lastSpeedFactor, b.lastSpeedFactor) &&
         sameBits(a.lastFlowFactor, b.lastFlowFactor);
}

inline bool operator==(const ConversionState& a, const ConversionState& b) {
  using state_detail::sameBits;
  return a.machine == b.machine && sameBits(a.segments.lastEmittedAngle, b.segments.lastEmittedAngle) &&
         sameBits(a.segments.machineRadius, b.segments.machineRadius) &&
         sameBits(a.segments.machineAngle, b.segments.machineAngle) &&
         sameBits(a.segments.lastRawAngle, b.segments.lastRawAngle) &&
         a.modes.relativeMoves == b.modes.relativeMoves &&
         a.modes.relativeExtruder == b.modes.relativeExtruder && a.otherPlane == b.otherPlane &&
         a.frameShifted == b.frameShifted && a.homedElsewhere == b.homedElsewhere &&
         sameBits(a.frameOffset.x, b.frameOffset.x) && sameBits(a.frameOffset.y, b.frameOffset.y) &&
         sameBits(a.printerRadius, b.printerRadius) && sameBits(a.printerAngle, b.printerAngle) &&
         sameBits(a.slicerFeed, b.slicerFeed) && sameBits(a.machineFeed, b.machineFeed) &&
         sameBits(a.z, b.z);
}

}  // namespace converter
