// Keeps the written angle continuous: whole turns are added where the raw
// angle wraps, so the machine never spins back the long way.
#pragma once

#include <cstdint>

// The rule itself: brings `angle` (degrees, in [-180, 180]) into [0, 360),
// then adds 360 until it lies no more than 180 below `lastEmitted`, one
// rounded addition at a time. Never subtracts.
inline double unwrapAngleByTurns(double lastEmitted, double angle) {
  if (angle < 0) angle += 360;
  while (lastEmitted - angle > 180) angle += 360;
  return angle;
}

// The same result, bit for bit, without one addition per turn: late in a
// print centred on the machine the rule above loops thousands of times.
double unwrapAngle(double lastEmitted, double angle);

// The same result again, fed by the count of turns it found on the call
// before and checking it instead of searching: along a print that count
// changes only where the raw angle wraps. Any pair may be passed (after a
// re-base, a jump, a first call): a count that no longer fits is found
// afresh.
class AngleUnwrapper {
 public:
  double unwrap(double lastEmitted, double angle);

 private:
  std::int64_t turns_ = 0;  // 0: none found yet
};
