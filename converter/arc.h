// The geometry of a G2/G3 arc in the XY plane: its centre, the angle it
// sweeps, and the points along it.
#pragma once

namespace converter {

struct Point {
  double x, y;
};

struct Arc {
  Point centre;
  double startDirection;  // radians, of the start point seen from the centre
  double sweep;           // radians; negative clockwise
  double startRadius, endRadius;

  // The length along the arc, the radius blended from start to end.
  double length() const;
  // The point a fraction t of the way along it (0: the start, 1: the end).
  Point at(double t) const;
};

// The arc from `start` to `end` about the centre at `start` + (i, j).
// False when there is no centre (i = j = 0).
bool arcFromCentreOffset(Point start, Point end, double i, double j, bool clockwise, Arc& arc);

// The arc of radius `radius` from `start` to `end`: the shorter one for a
// positive radius, the longer for a negative one. Where the two points lie
// further apart than the diameter, the centre is their midpoint. False when
// there is no such arc (radius 0, or end at start).
bool arcFromRadius(Point start, Point end, double radius, bool clockwise, Arc& arc);

}  // namespace converter
