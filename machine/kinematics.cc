#include "machine/kinematics.h"

#include <algorithm>
#include <cmath>

#include "machine/angle.h"

namespace machine {
namespace {

// Keeps a motion of absurd length (a million degrees of angle) traceable.
constexpr int MOST_PIECES = 20000;

// Pieces for a curve p(t) = rho(t)·(cos phi(t), sin phi(t)) with rho and phi
// linear in t: |p''| <= 2|d rho||d phi| + max|rho|·d phi², and a chord of a
// piece 1/n long strays from the curve by at most |p''| / (8 n²).
int piecesFor(double rhoFrom, double rhoTo, double turn, double accuracy) {
  double bend = 2 * std::abs(rhoTo - rhoFrom) * std::abs(turn) +
                std::max(std::abs(rhoFrom), std::abs(rhoTo)) * turn * turn;
  double pieces = std::ceil(std::sqrt(bend / (8 * accuracy)));
  if (!(pieces >= 1)) return 1;
  return pieces > MOST_PIECES ? MOST_PIECES : static_cast<int>(pieces);
}

// One piece straight in the machine's X and Y (machine positions).
void traceStraight(const Position& from, const Position& to, Kinematics kinematics, double accuracy,
                   std::vector<Point>& points) {
  if (kinematics == Kinematics::Cartesian) {
    points.push_back({to[X], to[Y]});
    return;
  }
  int n = piecesFor(from[X], to[X], radiansOf(to[Y] - from[Y]), accuracy);
  for (int i = 1; i < n; ++i) {
    double t = static_cast<double>(i) / n;
    points.push_back(headPoint(kinematics, from[X] + t * (to[X] - from[X]), from[Y] + t * (to[Y] - from[Y])));
  }
  points.push_back(headPoint(kinematics, to[X], to[Y]));
}

}  // namespace

Point headPoint(Kinematics kinematics, double x, double y) {
  if (kinematics == Kinematics::Cartesian) return {x, y};
  // Whole turns off first, exactly, so that large angles keep their digits.
  double angle = radiansOf(std::fmod(y, DEGREES_PER_TURN));
  return {x * std::cos(angle), x * std::sin(angle)};
}

Point headPointAt(const Motion& motion, Kinematics kinematics, double t) {
  const Position p = motionPoint(motion, t);
  return headPoint(kinematics, p[X], p[Y]);
}

void traceHeadPath(const Motion& motion, Kinematics kinematics, double accuracy, std::vector<Point>& points) {
  if (!motion.arc) {
    traceStraight(motion.from, motion.to, kinematics, accuracy, points);
    return;
  }
  const FirmwareArc& plan = motion.plan;
  int n = piecesFor(plan.radius, plan.radius, plan.sweep, accuracy);
  Position from = motion.from;
  for (int i = 1; i <= n; ++i) {
    Position to = motionPoint(motion, static_cast<double>(i) / n);
    traceStraight(from, to, kinematics, accuracy, points);
    from = to;
  }
}

}  // namespace machine
