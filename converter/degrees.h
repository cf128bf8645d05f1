// The printer's angle axis runs in degrees; the geometry works in radians.
// Each constant of a turn has one name here.
#pragma once

namespace converter {

// atan2's radians times this are the written angle: the same digits every
// place that writes or predicts one.
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;

constexpr double TURN_DEGREES = 360;
constexpr double HALF_TURN_DEGREES = 180;
constexpr double TURN_RADIANS = 6.283185307179586;  // 2 pi

}  // namespace converter
