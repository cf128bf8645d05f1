// The curve the print head follows over the bed, as the preview draws it:
// the machine library's kinematics (machine/kinematics.h) at the drawing's
// accuracy.
#pragma once

#include <vector>

#include "machine/firmware.h"
#include "machine/kinematics.h"

namespace view {

using machine::E;
using machine::Effect;
using machine::Firmware;
using machine::GcodeLine;
using machine::headPoint;
using machine::Kinematics;
using machine::Motion;
using machine::motionPoint;
using machine::Point;
using machine::Position;
using machine::X;
using machine::Y;
using machine::Z;

// Drawn points lie within this distance of the head's real path (units).
constexpr double DRAWING_ACCURACY = 0.005;

// Appends the head's points after `motion.from` along its path, within
// DRAWING_ACCURACY of the real curve; the last is the head at `motion.to`.
inline void traceMotion(const Motion& motion, Kinematics kinematics, std::vector<Point>& points) {
  machine::traceHeadPath(motion, kinematics, DRAWING_ACCURACY, points);
}

}  // namespace view
