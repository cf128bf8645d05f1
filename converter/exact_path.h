// Where exact mode cuts a move. The polar firmware moves radius and angle
// linearly within a segment, so the head follows a curve between two
// written points; the cut keeps that curve within a tolerance of the
// slicer's path (a line or an arc) and the head's speed along it within a
// few per cent of constant, and gives each segment the factor that turns the
// slicer's feed into the firmware's.
#pragma once

#include "converter/arc.h"

namespace converter {

// One segment of a polar path, as the firmware runs it: radius and angle
// (degrees, unwrapped the short way) from the start's to the end's, and Z
// rising by `rise`.
struct PolarStep {
  double startRadius, endRadius;
  double turn;  // degrees, end angle less start angle
  double rise;
};

// The firmware's length of the step: mixed units, millimetres and degrees.
double firmwareLength(const PolarStep& step);
// The head's length along it (Simpson's rule: its speed varies by a few per
// cent at most along an accepted step).
double headLength(const PolarStep& step);
// The largest over the smallest speed of the head along the step, at a
// constant firmware feed. The speed grows with the radius, so both are at
// its ends.
double speedSpread(const PolarStep& step);
// A bound on how far the head strays from the straight line between the
// step's ends.
double bowFromLine(const PolarStep& step);
// A bound on how far the head strays from the piece of `arc` between the
// fractions t0 and t1, whose ends are the step's.
double bowFromArc(const PolarStep& step, double startAngle, const Arc& arc, double t0, double t1);

// The fewest equal segments, `n` or more, that keep the head within
// `tolerance` of `arc` from `start` (where the bed stands at the raw angle
// `angle`) to `end`, their points written as the default mode writes them.
int arcSegmentsWithin(const Arc& arc, Point start, double angle, Point end, int n, double tolerance);

// The slicer's path of one move: a straight line from `start` to `end`, or
// an arc.
struct MovePath {
  bool isArc = false;
  Point start{0, 0}, end{0, 0};
  Arc arc{};
  Point at(double t) const;
};

// One segment end of an exact cut.
struct ExactPoint {
  double t;       // the fraction of the move's path done at this end
  double radius;  // 0 at the centre
  double angle;   // raw, degrees in [-180, 180]; at the centre, the angle held
  // The firmware's length over the head's: the slicer's feed times this is
  // the feed that runs the head at the slicer's speed. 0 for a turn in place.
  double feedFactor;
  bool turn;  // the bed turns in place at the centre: no extrusion, t unchanged
};

// Cuts a move into exact segments, one at a time.
class ExactCut {
 public:
  // `angle` is the raw angle the machine stands at (it matters where the move
  // starts at the centre); `rise` is the move's Z rise.
  ExactCut(const MovePath& path, double angle, double rise, double tolerance);

  // The next segment end; false once the move's end was given.
  bool next(ExactPoint& point);

 private:
  MovePath path_;
  double rise_;
  double tolerance_;
  double centre_;  // a point this near the centre is at it
  double length_;  // of the path
  double t0_ = 0, radius0_, angle0_;
  double step_;    // the last accepted step, in t: the next one starts from it
  double split_ = 2;  // the closest approach to the centre, when within tolerance
  bool pending_ = false;  // a segment found that waits behind a turn in place
  ExactPoint pendingPoint_{};
};

}  // namespace converter
