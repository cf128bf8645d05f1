/*
 * Turns the words of a G2/G3 line into a centre, a signed sweep and the points along the way. The
 * centre is found first, as an offset from the start, and radii and angles are then measured from
 * it. Both arc forms take their sweep from one shared function, so they differ only in how the
 * radius behaves. Nothing is kept between calls.
 */
#include "machine/arc.h"

#include <cmath>

#include "machine/angle.h"

namespace machine {

namespace {

// The centre less the start.
std::optional<Point> offsetOf(Point start, Point end, const ArcWords& words) {
  if (!words.hasRadius) {
    if (words.offsetP == 0 && words.offsetQ == 0) return std::nullopt;
    return Point{words.offsetP, words.offsetQ};
  }
  // With the end on the start, `half` would be 0 and the divisions by it below would give no
  // number.
  if (start.x == end.x && start.y == end.y) return std::nullopt;
  const double halfP = (end.x - start.x) * 0.5, halfQ = (end.y - start.y) * 0.5;
  const double half = std::sqrt(halfP * halfP + halfQ * halfQ);
  const double r = words.radius;
  // r² less half²: the squared distance from the chord's middle to the centre. Either sign of R
  // gives the same: for half 1, R2 gives 1·3 and R-2 gives -3·-1.
  const double h2 = (r - half) * (r + half);
  const double h = h2 >= 0 ? std::sqrt(h2) : 0;
  // Walking from start to end, a clockwise short arc has its centre on the right.
  const double side = (words.clockwise != (r < 0)) ? -1 : 1;
  // (-halfQ, halfP) / half is the unit vector to the chord's left, and `side` -1 turns it right:
  // from (0, 0) to (2, 0), clockwise with R2, the centre is (1, -√3).
  return Point{halfP - halfQ / half * side * h, halfQ + halfP / half * side * h};
}

// The sweep from direction (sx, sy) to (ex, ey), both from the centre.
double sweepBetween(double sx, double sy, double ex, double ey, bool endIsStart, bool clockwise) {
  // Cross and dot product both carry the product of the two radii, so directions need no scaling
  // first.
  double sweep = std::atan2(sx * ey - sy * ex, sx * ex + sy * ey);
  if (sweep < 0) sweep += RADIANS_PER_TURN;
  if (clockwise) sweep -= RADIANS_PER_TURN;
  // Only a counter-clockwise circle gets here with 0; a clockwise one is already at minus a turn.
  if (sweep == 0 && endIsStart) sweep = RADIANS_PER_TURN;
  return sweep;
}

}  // namespace

std::optional<Point> arcCentre(Point start, Point end, const ArcWords& words) {
  const std::optional<Point> offset = offsetOf(start, end, words);
  if (!offset) return std::nullopt;
  return Point{start.x + offset->x, start.y + offset->y};
}

double sweepOf(Point start, Point end, Point centre, bool clockwise) {
  return sweepBetween(start.x - centre.x, start.y - centre.y, end.x - centre.x, end.y - centre.y,
                      start.x == end.x && start.y == end.y, clockwise);
}

std::optional<FirmwareArc> planArc(Point start, Point end, const ArcWords& words) {
  const std::optional<Point> offset = offsetOf(start, end, words);
  if (!offset) return std::nullopt;
  FirmwareArc arc;
  arc.centre = {start.x + offset->x, start.y + offset->y};
  const double fromX = -offset->x, fromY = -offset->y;  // centre to start
  arc.radius = std::sqrt(fromX * fromX + fromY * fromY);
  arc.startAngle = std::atan2(fromY, fromX);
  arc.sweep = sweepBetween(fromX, fromY, end.x - arc.centre.x, end.y - arc.centre.y,
                           start.x == end.x && start.y == end.y, words.clockwise);
  if (words.extraTurns > 0) arc.sweep += (words.clockwise ? -RADIANS_PER_TURN : RADIANS_PER_TURN) * words.extraTurns;
  return arc;
}

Point pointAt(const FirmwareArc& arc, double t) {
  const double angle = arc.startAngle + t * arc.sweep;
  // At t = 1 this is on the circle in the end's direction, which need not be the end.
  return {arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)};
}

BlendedArc blendArc(Point start, Point end, Point centre, bool clockwise) {
  BlendedArc arc;
  arc.centre = centre;
  const double sx = start.x - centre.x, sy = start.y - centre.y;
  const double ex = end.x - centre.x, ey = end.y - centre.y;
  arc.startRadius = std::sqrt(sx * sx + sy * sy);
  arc.endRadius = std::sqrt(ex * ex + ey * ey);
  arc.startAngle = std::atan2(sy, sx);
  arc.sweep = sweepBetween(sx, sy, ex, ey, start.x == end.x && start.y == end.y, clockwise);
  return arc;
}

Point pointAt(const BlendedArc& arc, double t) {
  const double radius = arc.startRadius + t * (arc.endRadius - arc.startRadius);
  const double angle = arc.startAngle + t * arc.sweep;
  return {arc.centre.x + radius * std::cos(angle), arc.centre.y + radius * std::sin(angle)};
}

double lengthOf(const BlendedArc& arc) { return std::fabs(arc.sweep) * (arc.startRadius + arc.endRadius) / 2; }

}  // namespace machine
