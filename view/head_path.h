// The curve the print head follows over the bed for a motion of the
// machine's axes: on a Cartesian machine X and Y are the bed's x and y; on
// the polar machine X is the radius and Y the angle in degrees, so a motion
// straight in (radius, angle) is a spiral arc on the bed.
#pragma once

#include <vector>

#include "view/firmware.h"

namespace view {

struct Point {
  double x = 0, y = 0;
};

enum class Kinematics { Cartesian, Polar };

// Drawn points lie within this distance of the head's real path (units).
constexpr double DRAWING_ACCURACY = 0.005;

// Where the head is on the bed for machine axes X and Y.
Point headPoint(Kinematics kinematics, double x, double y);

// Appends the head's points after `motion.from` along its path, so that the
// polyline through them stays within DRAWING_ACCURACY of the real curve
// (denser where the curve bends, as next to the polar machine's centre);
// the last point is the head at `motion.to`. A motion that turns more than a
// few thousand times is drawn more coarsely.
void traceMotion(const Motion& motion, Kinematics kinematics, std::vector<Point>& points);

}  // namespace view
