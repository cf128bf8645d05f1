// Where a G2/G3 arc runs, planned as RepRap firmware (Marlin, Klipper,
// RepRapFirmware) plans it.
#pragma once

#include <optional>

namespace view {

// An arc in one plane of the machine, in that plane's two axes (P, Q).
struct ArcPlan {
  double centreP = 0, centreQ = 0;
  double radius = 0;      // from the centre to the start point
  double startAngle = 0;  // radians, of the start point about the centre
  double sweep = 0;       // radians; positive is counter-clockwise
};

struct ArcWords {
  bool clockwise = false;  // G2
  bool hasRadius = false;  // an R word with a value other than 0
  double radius = 0;       // R: above 0 the shorter arc, below 0 the longer
  double offsetP = 0, offsetQ = 0;  // I/J (or the plane's pair): centre less start
  int extraTurns = 0;      // P: whole circles added to the sweep
};

// The arc from (startP, startQ) to (endP, endQ). An end equal to the start
// in the offset form is a full circle; where the chord is longer than 2|R|
// the centre is the chord's midpoint. Empty when the words name no centre
// (no R and offsets of 0, or the R form with the end on the start): the
// firmware refuses the line and does not move.
std::optional<ArcPlan> planArc(double startP, double startQ, double endP, double endQ,
                               const ArcWords& words);

}  // namespace view
