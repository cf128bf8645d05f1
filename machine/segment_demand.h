// What a segment asks of the polar machine beyond its path: the firmware
// accelerates along the segment in its own mixed units (millimetres and
// degrees alike), so the head accelerates at the acceleration in force times
// the segment's head length over its firmware length, and the angle axis at
// its share of it; at the feed, the angle axis turns at its share of the
// speed.
#pragma once

#include "machine/firmware.h"
#include "machine/ratio_spread.h"

namespace machine {

struct SegmentDemand {
  double headAcceleration = 0;  // units/s², along the head's path
  double turnRate = 0;          // degrees/s, at the feed in force
  double turnAcceleration = 0;  // degrees/s²
};

// `motion` a straight segment on the polar machine (X the radius, Y the
// angle), `acceleration` the one in force (units/s² of its own length).
SegmentDemand segmentDemand(const Motion& motion, double acceleration);

// The demands of a file's extruding segments: the head's acceleration over
// the planned one, weighted by the head's length, and the fastest turns.
struct DemandFigures {
  RatioSpread headAcceleration;
  double fastestTurn = 0;          // degrees/s
  double hardestTurnAcceleration = 0;  // degrees/s²
  // One segment, at the feed and acceleration in force; `planned` the
  // acceleration the slicer planned with (not finite: left out of the
  // spread).
  void add(const Motion& motion, double acceleration, double planned, bool extrudes);
};

}  // namespace machine
