#include "converter/arc.h"

#include "converter/degrees.h"

#include <cmath>

namespace converter {

namespace {


// As firmware sweeps it: from the start's direction to the end's, the
// clockwise or counter-clockwise way round, a whole turn when the end is the
// start itself.
Arc arcAbout(Point centre, Point start, Point end, bool clockwise) {
  const double sx = start.x - centre.x, sy = start.y - centre.y;
  const double ex = end.x - centre.x, ey = end.y - centre.y;
  double sweep = std::atan2(sx * ey - sy * ex, sx * ex + sy * ey);
  if (sweep < 0) sweep += TURN_RADIANS;
  if (clockwise) sweep -= TURN_RADIANS;
  if (sweep == 0 && start.x == end.x && start.y == end.y) sweep = TURN_RADIANS;
  return {centre, std::atan2(sy, sx), sweep, std::sqrt(sx * sx + sy * sy), std::sqrt(ex * ex + ey * ey)};
}

}  // namespace

double Arc::length() const { return std::fabs(sweep) * (startRadius + endRadius) * 0.5; }

Point Arc::at(double t) const {
  const double direction = startDirection + t * sweep;
  const double radius = startRadius + t * (endRadius - startRadius);
  return {centre.x + radius * std::cos(direction), centre.y + radius * std::sin(direction)};
}

bool arcFromCentreOffset(Point start, Point end, double i, double j, bool clockwise, Arc& arc) {
  if (i == 0 && j == 0) return false;
  arc = arcAbout({start.x + i, start.y + j}, start, end, clockwise);
  return true;
}

bool arcFromRadius(Point start, Point end, double radius, bool clockwise, Arc& arc) {
  const double dx = end.x - start.x, dy = end.y - start.y;
  if (radius == 0 || (dx == 0 && dy == 0)) return false;
  const double chord = std::sqrt(dx * dx + dy * dy);
  const double r = std::fabs(radius);
  const double h2 = (r - chord * 0.5) * (r + chord * 0.5);
  const double h = h2 > 0 ? std::sqrt(h2) : 0;  // beyond the diameter: the midpoint
  // The centre lies left of the chord for a short counter-clockwise arc.
  const double side = (clockwise != (radius < 0)) ? -1 : 1;
  const Point centre = {(start.x + end.x) * 0.5 - side * h * dy / chord,
                        (start.y + end.y) * 0.5 + side * h * dx / chord};
  arc = arcAbout(centre, start, end, clockwise);
  return true;
}

}  // namespace converter
