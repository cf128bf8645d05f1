/*
 * Turns a motion into a length, a duration and a head speed. firmwareLength and the feed give the
 * seconds; axisRates differentiates the position in t, headRateAt makes travel over the bed of
 * that, and headSpeedAt divides it by the seconds. physicalLength integrates headRateAt instead,
 * so on the polar machine it can differ from firmwareLength.
 */
#include "machine/motion_time.h"

#include <cmath>

#include "machine/angle.h"

namespace machine {
namespace {

constexpr double SECONDS_PER_MINUTE = 60;

// The axes' rates of change in t at t, in the machine's units.
Position axisRates(const Motion& motion, double t) {
  Position rate;
  for (int axis = X; axis <= E; ++axis) rate[axis] = motion.to[axis] - motion.from[axis];
  if (motion.arc) {
    const FirmwareArc& plan = motion.plan;
    // The rates below are the derivative of radius·(cos, sin) of this angle; the axis out of the
    // plane and E keep their straight rate.
    const double angle = plan.startAngle + t * plan.sweep;
    rate[motion.axisP] = -plan.radius * std::sin(angle) * plan.sweep;
    rate[motion.axisQ] = plan.radius * std::cos(angle) * plan.sweep;
  }
  return rate;
}

}  // namespace

double firmwareLength(const Motion& motion) {
  const double dx = motion.to[X] - motion.from[X], dy = motion.to[Y] - motion.from[Y];
  const double dz = motion.to[Z] - motion.from[Z];
  if (motion.arc) {
    // The indices of X, Y and Z add up to 3, so an arc in 0 and 1 leaves 2.
    const int linear = 3 - motion.axisP - motion.axisQ;  // the axis out of the plane
    // A full circle ends where it starts, so its length has to come from the sweep.
    const double flat = motion.plan.radius * std::fabs(motion.plan.sweep);
    const double travel = motion.to[linear] - motion.from[linear];
    return std::sqrt(flat * flat + travel * travel);
  }
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  return length > 0 ? length : std::fabs(motion.to[E] - motion.from[E]);
}

double headRateAt(const Motion& motion, Kinematics kinematics, double t) {
  const Position rate = axisRates(motion, t);
  if (kinematics == Kinematics::Cartesian)
    return std::sqrt(rate[X] * rate[X] + rate[Y] * rate[Y] + rate[Z] * rate[Z]);
  const double radius = motionPoint(motion, t)[X];
  const double turn = radius * radiansOf(rate[Y]);
  return std::sqrt(rate[X] * rate[X] + turn * turn + rate[Z] * rate[Z]);
}

double durationOf(double length, double feed, double speedFactor) {
  // A feed of 1200 at 50 percent is 10 units per second.
  const double perSecond = feed * speedFactor / 100 / SECONDS_PER_MINUTE;
  // Written with `!` so that a NaN ends here too.
  if (!(perSecond > 0)) return INFINITY;
  return length / perSecond;
}

double durationOf(const Motion& motion, double feed, double speedFactor) {
  return durationOf(firmwareLength(motion), feed, speedFactor);
}

double durationOf(const Motion& motion) { return durationOf(motion, motion.feed, motion.speedFactor); }

double headSpeedAt(const Motion& motion, Kinematics kinematics, double t) {
  const double seconds = durationOf(motion);
  // A motion that goes nowhere takes 0 seconds, and dividing by that would give NaN.
  if (!(seconds > 0)) return 0;
  return headRateAt(motion, kinematics, t) / seconds;
}

double physicalLength(const Motion& motion, Kinematics kinematics, int samples) {
  // Simpson's rule needs an even number of steps: 5 becomes 6, and 1 or less becomes 2.
  const int n = samples < 2 ? 2 : samples + samples % 2;
  double sum = headRateAt(motion, kinematics, 0) + headRateAt(motion, kinematics, 1);
  for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * headRateAt(motion, kinematics, static_cast<double>(i) / n);
  return sum / (3.0 * n);
}

}  // namespace machine
