#include "tests/physical/path_piece.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace physical {

namespace {

constexpr double TURN = 2 * std::numbers::pi;

// `angle` brought into [0, TURN).
double withinTurn(double angle) {
  double a = std::fmod(angle, TURN);
  if (a < 0) a += TURN;
  return a >= TURN ? 0 : a;
}

}  // namespace

double distanceBetween(Point a, Point b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

PathPiece straightPiece(Point from, Point to) {
  PathPiece piece;
  piece.from = from;
  piece.to = to;
  return piece;
}

PathPiece arcPiece(Point from, Point to, Point centre, bool clockwise) {
  PathPiece piece;
  piece.arc = true;
  piece.from = from;
  piece.to = to;
  piece.centre = centre;
  const double sx = from.x - centre.x, sy = from.y - centre.y;
  const double ex = to.x - centre.x, ey = to.y - centre.y;
  piece.startRadius = std::sqrt(sx * sx + sy * sy);
  piece.endRadius = std::sqrt(ex * ex + ey * ey);
  piece.startAngle = std::atan2(sy, sx);
  // As Marlin sweeps it: the angle between the two directions, taken the
  // arc's way round; a whole turn when the end is the start itself.
  double sweep = std::atan2(sx * ey - sy * ex, sx * ex + sy * ey);
  if (sweep < 0) sweep += TURN;
  if (clockwise) sweep -= TURN;
  if (sweep == 0 && from.x == to.x && from.y == to.y) sweep = TURN;
  piece.sweep = sweep;
  return piece;
}

double lengthOf(const PathPiece& piece) {
  if (!piece.arc) return distanceBetween(piece.from, piece.to);
  return std::fabs(piece.sweep) * (piece.startRadius + piece.endRadius) / 2;
}

Point pointAt(const PathPiece& piece, double t) {
  if (!piece.arc) {
    return {piece.from.x + t * (piece.to.x - piece.from.x),
            piece.from.y + t * (piece.to.y - piece.from.y)};
  }
  const double radius = piece.startRadius + t * (piece.endRadius - piece.startRadius);
  const double angle = piece.startAngle + t * piece.sweep;
  return {piece.centre.x + radius * std::cos(angle), piece.centre.y + radius * std::sin(angle)};
}

double sizeOf(const PathPiece& piece) {
  double size = std::max({std::fabs(piece.from.x), std::fabs(piece.from.y), std::fabs(piece.to.x),
                          std::fabs(piece.to.y)});
  if (piece.arc) {
    size = std::max({size, std::fabs(piece.centre.x) + piece.startRadius + piece.endRadius,
                     std::fabs(piece.centre.y) + piece.startRadius + piece.endRadius});
  }
  return size;
}

Nearest nearestOnPiece(const PathPiece& piece, Point p, double reach, double notBefore) {
  // The places of the piece that may be nearest to p: its ends and, on an
  // arc, where it passes p's direction from the centre and where it is as far
  // from the centre as p. (The first is exact where the radius changes little
  // along the arc, the second where it changes much.)
  double places[5] = {0, 1, 0, 0, 0};
  int count = 2;
  if (!piece.arc) {
    const double dx = piece.to.x - piece.from.x, dy = piece.to.y - piece.from.y;
    const double length2 = dx * dx + dy * dy;
    if (length2 > 0) {
      places[count++] =
          std::clamp(((p.x - piece.from.x) * dx + (p.y - piece.from.y) * dy) / length2, 0.0, 1.0);
    }
  } else if (piece.sweep != 0) {
    const double direction = std::atan2(p.y - piece.centre.y, p.x - piece.centre.x);
    const double turned = piece.sweep > 0 ? withinTurn(direction - piece.startAngle)
                                          : withinTurn(piece.startAngle - direction);
    for (double angle : {turned, turned + TURN}) {
      const double t = angle / std::fabs(piece.sweep);
      if (t <= 1) places[count++] = t;
    }
  }
  if (piece.arc && piece.endRadius != piece.startRadius) {
    const double radius = distanceBetween(p, piece.centre);
    places[count++] =
        std::clamp((radius - piece.startRadius) / (piece.endRadius - piece.startRadius), 0.0, 1.0);
  }
  double distances[5];
  double nearest = INFINITY;
  for (int i = 0; i < count; ++i) {
    distances[i] = distanceBetween(p, pointAt(piece, places[i]));
    nearest = std::min(nearest, distances[i]);
  }
  // Of the places close enough, the first not before `notBefore`; failing
  // that, the last (the caller sees the point go backwards).
  const double closeEnough = std::max(reach, nearest);
  double chosen = -INFINITY, firstAfter = INFINITY;
  for (int i = 0; i < count; ++i) {
    if (!(distances[i] <= closeEnough)) continue;
    chosen = std::max(chosen, places[i]);
    if (places[i] >= notBefore) firstAfter = std::min(firstAfter, places[i]);
  }
  if (firstAfter != INFINITY) chosen = firstAfter;
  if (chosen == -INFINITY) chosen = NAN;
  return {nearest, chosen};
}

}  // namespace physical
