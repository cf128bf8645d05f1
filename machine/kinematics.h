// Where the print head is over the bed for the machine's X and Y: on a
// Cartesian machine they are the bed's x and y; on the polar machine X is
// the radius and Y the angle in degrees, so that a motion straight in
// (radius, angle) is a spiral arc on the bed.
#pragma once

#include <vector>

#include "machine/firmware.h"
#include "machine/point.h"

namespace machine {

enum class Kinematics { Cartesian, Polar };

// The head for the machine's position X and Y.
Point headPoint(Kinematics kinematics, double x, double y);

// The head at t in [0, 1] along `motion`.
Point headPointAt(const Motion& motion, Kinematics kinematics, double t);

// Appends the head's points after `motion`'s start along its path, so that
// the polyline through them stays within `accuracy` of the real curve
// (denser where it bends, as next to the polar machine's centre); the last
// point is the head at `motion.to`. An arc is followed as firmware cuts it,
// in pieces straight in the machine's axes. A motion that turns more than a
// few thousand times is traced more coarsely.
void traceHeadPath(const Motion& motion, Kinematics kinematics, double accuracy, std::vector<Point>& points);

}  // namespace machine
