// How far a point lies from the path of a move, and where on it: a straight
// piece, an arc (blended: its radius changing linearly from the start's to
// the end's), or a polar segment (straight in radius and angle).
#pragma once

#include <cmath>

#include "machine/arc.h"
#include "machine/point.h"

namespace machine {

// The distance from `p` to the straight piece a-b. Inline: the preview
// measures millions of them.
inline double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double px = p.x - a.x, py = p.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? (px * dx + py * dy) / lengthSquared : 0.0;
  t = t < 0 ? 0.0 : t > 1 ? 1.0 : t;
  const double ex = px - t * dx, ey = py - t * dy;
  return std::sqrt(ex * ex + ey * ey);
}

struct PathPiece {
  bool arc = false;
  Point from, to;
  BlendedArc shape;  // arcs
};

PathPiece straightPiece(Point from, Point to);
PathPiece arcPiece(Point from, Point to, Point centre, bool clockwise);

// A straight piece's length; an arc's as the converter counts it.
double lengthOf(const PathPiece& piece);

Point pointAt(const PathPiece& piece, double t);

// The largest coordinate size the piece involves: the scale of its rounding.
double sizeOf(const PathPiece& piece);

struct Nearest {
  double distance;  // from the point to the piece
  double t;         // where on the piece it lies
};

// How far `p` lies from the piece, and where on it. Where several places of
// the piece lie within `reach` of `p` (a full circle's start and end), the
// first one not before `notBefore` is taken, so that points are followed
// along the piece in order.
Nearest nearestOnPiece(const PathPiece& piece, Point p, double reach, double notBefore);

// The same for the polar machine's segment from (radius, degrees) `from` to
// `to`, found to within `accuracy` of the distance.
Nearest nearestOnPolarSegment(Point from, Point to, Point p, double accuracy);

}  // namespace machine
