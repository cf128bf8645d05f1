/*
 * Turns the words of a G2 or G3 line into a centre, a radius, a start angle and a signed sweep.
 * The radius form is first reduced to centre offsets, so the angles are worked out the same way
 * for both forms.
 */
#include "view/arc.h"

#include <cmath>

namespace view {
namespace {
constexpr double TURN = 6.283185307179586;
}

std::optional<ArcPlan> planArc(double startP, double startQ, double endP, double endQ,
                               const ArcWords& words) {
  double offsetP = words.offsetP, offsetQ = words.offsetQ;
  if (words.hasRadius) {
    if (startP == endP && startQ == endQ) return std::nullopt;
    // Half the chord, and the centre on its perpendicular bisector, on the
    // side that makes the short arc (R > 0) or the long one (R < 0).
    double halfP = (endP - startP) * 0.5, halfQ = (endQ - startQ) * 0.5;
    double half = std::sqrt(halfP * halfP + halfQ * halfQ);
    double r = words.radius;
    double h2 = (r - half) * (r + half);
    double h = h2 >= 0 ? std::sqrt(h2) : 0;
    double side = (words.clockwise != (r < 0)) ? -1 : 1;
    // Counter-clockwise with R 1 from (1, 0) to (0, 1), side is 1 and h about 0.707, which gives
    // the offset (-1, 0) and the centre (0, 0).
    offsetP = halfP - halfQ / half * side * h;
    offsetQ = halfQ + halfP / half * side * h;
  } else if (offsetP == 0 && offsetQ == 0) {
    return std::nullopt;
  }
  ArcPlan plan;
  plan.centreP = startP + offsetP;
  plan.centreQ = startQ + offsetQ;
  double fromP = -offsetP, fromQ = -offsetQ;  // centre to start
  double toP = endP - plan.centreP, toQ = endQ - plan.centreQ;
  plan.radius = std::sqrt(fromP * fromP + fromQ * fromQ);
  plan.startAngle = std::atan2(fromQ, fromP);
  double sweep = std::atan2(fromP * toQ - fromQ * toP, fromP * toP + fromQ * toQ);
  if (sweep < 0) sweep += TURN;
  // Clockwise, 90 degrees becomes -270 and 0 becomes a full turn; a counter-clockwise 0 is left
  // for the next line to settle.
  if (words.clockwise) sweep -= TURN;
  if (sweep == 0 && startP == endP && startQ == endQ) sweep = TURN;
  if (words.extraTurns > 0) sweep += (words.clockwise ? -TURN : TURN) * words.extraTurns;
  plan.sweep = sweep;
  return plan;
}

}  // namespace view
