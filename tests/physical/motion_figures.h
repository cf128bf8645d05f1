// What the motion of a file comes to on each machine, by a time model of its
// firmware (machine/motion_time.h): a move takes its length over its feed
// (acceleration left out). The Cartesian machine measures the slicer's path;
// the polar firmware measures a segment in its own units, millimetres and
// degrees alike, at the feed times M220, while the head covers the segment's
// true length meanwhile.
#pragma once

#include <cstddef>

#include "machine/ratio_spread.h"

namespace physical {

using machine::RatioSpread;

struct MotionFigures {
  double cartesianMinutes = 0, polarMinutes = 0;
  // The head's speed over the slicer's, weighted by the length extruded.
  RatioSpread speed;
  // The head's acceleration over the one the firmware plans (the head's
  // length of a segment over the firmware's), weighted by the head's length.
  RatioSpread acceleration;
  // Segments where that factor moves more than 5 % from the last one kept:
  // the lines an acceleration command per change would take.
  std::size_t accelerationChanges = 0;
  double keptAcceleration = 0;
  // How fast the bed turns (degrees per second), the fastest, and its
  // spread over the time turning in hundreds of degrees per second.
  double fastestTurn = 0;
  RatioSpread turnRate;
};

}  // namespace physical
