// The path the head follows over one input line, in the machine's Cartesian
// frame: a straight piece, or an arc about a centre whose radius changes
// linearly from the start's to the end's as the angle sweeps.
#pragma once

namespace physical {

struct Point {
  double x = 0, y = 0;
};

double distanceBetween(Point a, Point b);

struct PathPiece {
  bool arc = false;
  Point from, to;
  // Arcs: p(t) = centre + radius(t)·(cos(startAngle + t·sweep), sin(startAngle + t·sweep)),
  // radius(t) = startRadius + t·(endRadius − startRadius), t in [0, 1], angles in
  // radians, sweep negative for a clockwise arc.
  Point centre;
  double startRadius = 0, endRadius = 0, startAngle = 0, sweep = 0;
};

PathPiece straightPiece(Point from, Point to);

// The arc from `from` to `to` about `centre`, the way `clockwise` says: the
// sweep is the angle from the start's direction to the end's, in [0, a turn)
// counter-clockwise and [-a turn, 0) clockwise, and a whole turn when the end
// is the start itself. (An end in the start's direction but at another
// distance is no sweep counter-clockwise, a whole turn clockwise, as Marlin
// 1.x has it.)
PathPiece arcPiece(Point from, Point to, Point centre, bool clockwise);

// A straight piece's length; an arc's as the tool counts it,
// |sweep| × (startRadius + endRadius) / 2.
double lengthOf(const PathPiece& piece);

Point pointAt(const PathPiece& piece, double t);

// The largest coordinate size the piece involves: the scale of its rounding.
double sizeOf(const PathPiece& piece);

struct Nearest {
  double distance;  // from the point to the piece
  double t;         // where on the piece it lies
};

// How far `p` lies from the piece, and where on it. Where several places of the
// piece lie within `reach` of `p` (a full circle's start and end), the first
// one not before `notBefore` is taken, so that points are followed along the
// piece in order.
Nearest nearestOnPiece(const PathPiece& piece, Point p, double reach, double notBefore);

}  // namespace physical
