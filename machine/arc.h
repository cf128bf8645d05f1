// Where a G2/G3 arc runs, in two forms:
// - as RepRap firmware (Marlin, Klipper, RepRapFirmware) plans it: a circle
//   about the centre at the start's distance, the end reached by the last
//   segment (`FirmwareArc`);
// - blended: the distance from the centre changes linearly from the start's
//   to the end's as the angle sweeps, which meets both ends exactly; the
//   converter cuts arcs this way, and its checks follow it (`BlendedArc`).
#pragma once

#include <optional>

#include "machine/point.h"

namespace machine {

// The words of an arc, in its plane's two axes (P, Q): XY for G17.
struct ArcWords {
  bool clockwise = false;  // G2
  bool hasRadius = false;  // an R word with a value other than 0
  double radius = 0;       // R: above 0 the shorter arc, below 0 the longer
  double offsetP = 0, offsetQ = 0;  // I/J (or the plane's pair): centre less start
  int extraTurns = 0;      // P: whole circles added to the sweep
};

// The centre the words name for an arc from `start` to `end`: from I/J, or
// from R on the chord's perpendicular bisector on the side that makes the
// short arc (R > 0) or the long one (R < 0), the chord's middle when it is
// longer than 2|R|. Empty when they name none (no R and offsets of 0, or the
// R form with the end on the start): the firmware refuses the line.
std::optional<Point> arcCentre(Point start, Point end, const ArcWords& words);

// The angle an arc about `centre` sweeps from `start` to `end` (radians,
// positive counter-clockwise): from the start's direction to the end's, in
// [0, a turn) counter-clockwise and [-a turn, 0) clockwise; a whole turn when
// the end is the start itself. (An end in the start's direction but at
// another distance is no sweep counter-clockwise, a whole turn clockwise, as
// Marlin 1.x has it.)
double sweepOf(Point start, Point end, Point centre, bool clockwise);

struct FirmwareArc {
  Point centre;
  double radius = 0;      // from the centre to the start
  double startAngle = 0;  // radians, of the start about the centre
  double sweep = 0;       // radians; positive is counter-clockwise
};

// The firmware's plan of the arc; empty when the words name no centre.
std::optional<FirmwareArc> planArc(Point start, Point end, const ArcWords& words);

// The firmware's arc at t in [0, 1] of its sweep.
Point pointAt(const FirmwareArc& arc, double t);

struct BlendedArc {
  Point centre;
  double startRadius = 0, endRadius = 0;
  double startAngle = 0, sweep = 0;  // radians
};

BlendedArc blendArc(Point start, Point end, Point centre, bool clockwise);

// centre + radius(t)·(cos(startAngle + t·sweep), sin(startAngle + t·sweep)),
// radius(t) = startRadius + t·(endRadius − startRadius).
Point pointAt(const BlendedArc& arc, double t);

// Its length as the converter counts it: |sweep| × the mean of the radii.
double lengthOf(const BlendedArc& arc);

}  // namespace machine
