#include "machine/path_distance.h"

#include <algorithm>
#include <cmath>

#include "machine/angle.h"
#include "machine/kinematics.h"

namespace machine {
namespace {

// `angle` brought into [0, a turn).
double withinTurn(double angle) {
  double a = std::fmod(angle, RADIANS_PER_TURN);
  if (a < 0) a += RADIANS_PER_TURN;
  return a >= RADIANS_PER_TURN ? 0 : a;
}

}  // namespace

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
  piece.shape = blendArc(from, to, centre, clockwise);
  return piece;
}

double lengthOf(const PathPiece& piece) {
  return piece.arc ? lengthOf(piece.shape) : distanceBetween(piece.from, piece.to);
}

Point pointAt(const PathPiece& piece, double t) {
  if (piece.arc) return pointAt(piece.shape, t);
  return {piece.from.x + t * (piece.to.x - piece.from.x), piece.from.y + t * (piece.to.y - piece.from.y)};
}

double sizeOf(const PathPiece& piece) {
  double size = std::max({std::fabs(piece.from.x), std::fabs(piece.from.y), std::fabs(piece.to.x),
                          std::fabs(piece.to.y)});
  if (piece.arc) {
    const BlendedArc& a = piece.shape;
    size = std::max({size, std::fabs(a.centre.x) + a.startRadius + a.endRadius,
                     std::fabs(a.centre.y) + a.startRadius + a.endRadius});
  }
  return size;
}

Nearest nearestOnPiece(const PathPiece& piece, Point p, double reach, double notBefore) {
  // The places of the piece that may be nearest to p: its ends and, on an
  // arc, where it passes p's direction from the centre and where it is as far
  // from the centre as p. (The first is exact where the radius changes little
  // along the arc, the second where it changes much.)
  const BlendedArc& a = piece.shape;
  double places[5] = {0, 1, 0, 0, 0};
  int count = 2;
  if (!piece.arc) {
    const double dx = piece.to.x - piece.from.x, dy = piece.to.y - piece.from.y;
    const double length2 = dx * dx + dy * dy;
    if (length2 > 0) {
      places[count++] =
          std::clamp(((p.x - piece.from.x) * dx + (p.y - piece.from.y) * dy) / length2, 0.0, 1.0);
    }
  } else if (a.sweep != 0) {
    const double direction = std::atan2(p.y - a.centre.y, p.x - a.centre.x);
    const double turned = a.sweep > 0 ? withinTurn(direction - a.startAngle) : withinTurn(a.startAngle - direction);
    for (double angle : {turned, turned + RADIANS_PER_TURN}) {
      const double t = angle / std::fabs(a.sweep);
      if (t <= 1) places[count++] = t;
    }
  }
  if (piece.arc && a.endRadius != a.startRadius) {
    const double radius = distanceBetween(p, a.centre);
    places[count++] = std::clamp((radius - a.startRadius) / (a.endRadius - a.startRadius), 0.0, 1.0);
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

Nearest nearestOnPolarSegment(Point from, Point to, Point p, double accuracy) {
  // The head's curve cut into chords within `accuracy` of it (as the
  // preview traces it); the nearest chord's nearest place.
  Motion motion;
  motion.from = {from.x, from.y, 0, 0};
  motion.to = {to.x, to.y, 0, 0};
  std::vector<Point> points;
  traceHeadPath(motion, Kinematics::Polar, accuracy, points);
  Nearest best{distanceBetween(p, headPoint(Kinematics::Polar, from.x, from.y)), 0};
  Point a = headPoint(Kinematics::Polar, from.x, from.y);
  const double n = static_cast<double>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point b = points[i];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double s = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    const double d = distanceBetween(p, {a.x + s * dx, a.y + s * dy});
    if (d < best.distance) best = {d, (static_cast<double>(i) + s) / n};
    a = b;
  }
  return best;
}

}  // namespace machine
