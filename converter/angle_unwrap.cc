#include "converter/angle_unwrap.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace converter {

// Why a closed form is exact. Once the angle is at least 360, every addition
// of 360 is exact except the one that carries it into the next binade, where
// its value is rounded to the doubled ulp: a one-bit round-to-nearest-even of
// its lowest bits. 360 only touches bits of weight 8 and up, far above those,
// so the roundings and the additions commute: after k additions that crossed
// c binades the value is the angle with its mantissa rounded c times, one bit
// at a time, plus 360k, a sum that is then exact. c follows from the binade
// the sum lands in, unless the sum lies within rounding reach of a power of
// two; that rare case takes the rule's own loop.
namespace {

using namespace unwrap_detail;

// The rule's result for `angle`, past its first addition and needing more,
// searched from `turns` further additions; `turns` is left at the count
// found. The rule stops at the first count whose result passes its test,
// and the results grow with the count, so the search steps up while the
// test fails and down while one fewer still passes. NaN when the closed form
// cannot tell.
double searchTurnsFrom(double lastEmitted, double angle, std::int64_t& turns) {
  double result = afterTurns(angle, turns);
  while (!std::isnan(result) && needsAnotherTurn(lastEmitted, result)) {
    result = neighbour(angle, result, turns, +1);
    ++turns;
  }
  while (!std::isnan(result) && turns > 1) {
    double fewer = neighbour(angle, result, turns, -1);
    if (std::isnan(fewer)) return fewer;  // the closed form cannot tell: the rule will
    if (needsAnotherTurn(lastEmitted, fewer)) break;
    result = fewer;
    --turns;
  }
  return result;
}

// Where the search starts: only an estimate, checked by the search, so a
// multiplication and a truncation serve as well as a division and a ceiling.
std::int64_t estimatedTurns(double lastEmitted, double angle) {
  const std::int64_t turns =
      static_cast<std::int64_t>((lastEmitted - HALF_TURN_DEGREES - angle) * (1.0 / TURN_DEGREES)) + 1;
  return turns < 1 ? 1 : turns;
}

// The rule's first steps, shared by both forms: true when they settle the
// result, left in `angle`; otherwise `angle` is past its first addition and
// needs further turns that the closed form can count.
bool settledWithoutTheClosedForm(double lastEmitted, double& angle) {
  if (angle < 0) angle += TURN_DEGREES;
  if (!needsAnotherTurn(lastEmitted, angle)) return true;
  // The first addition, from anywhere in [0, 360), may round at any bit.
  angle += TURN_DEGREES;
  if (!needsAnotherTurn(lastEmitted, angle)) return true;
  if (!(lastEmitted < CLOSED_FORM_LIMIT)) {
    angle = unwrapAngleByTurns(lastEmitted, angle);
    return true;
  }
  return false;
}

}  // namespace

double unwrapAngle(double lastEmitted, double angle) {
  if (settledWithoutTheClosedForm(lastEmitted, angle)) return angle;
  std::int64_t turns = estimatedTurns(lastEmitted, angle);
  const double result = searchTurnsFrom(lastEmitted, angle, turns);
  return std::isnan(result) ? unwrapAngleByTurns(lastEmitted, angle) : result;
}

double AngleUnwrapper::searchTurns(double lastEmitted, double angle) {
  std::int64_t turns = estimatedTurns(lastEmitted, angle);
  const double result = searchTurnsFrom(lastEmitted, angle, turns);
  if (std::isnan(result)) {
    turns_ = 0;
    return unwrapAngleByTurns(lastEmitted, angle);
  }
  turns_ = turns;
  turnsAngle_ = TURN_DEGREES * static_cast<double>(turns);
  return result;
}

}  // namespace converter
