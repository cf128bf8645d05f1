// Keeps the written angle continuous: whole turns are added where the raw
// angle wraps, so the machine never spins back the long way.
#pragma once

// Brings `angle` (degrees, in [-180, 180]) into [0, 360), then adds 360
// until it lies no more than 180 below `lastEmitted`. Never subtracts.
inline double unwrapAngle(double lastEmitted, double angle) {
  if (angle < 0) angle += 360;
  while (lastEmitted - angle > 180) angle += 360;
  return angle;
}
