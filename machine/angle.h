// Angles in their two units: the files' degrees and the trigonometry's
// radians. The conversion is written here once.
#pragma once

#include <numbers>

namespace machine {

inline constexpr double DEGREES_PER_TURN = 360;
inline constexpr double RADIANS_PER_TURN = 2 * std::numbers::pi;
inline constexpr double RADIANS_PER_DEGREE = std::numbers::pi / 180;

constexpr double radiansOf(double degrees) { return degrees * RADIANS_PER_DEGREE; }
constexpr double degreesOf(double radians) { return radians / RADIANS_PER_DEGREE; }

}  // namespace machine
