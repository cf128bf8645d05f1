#include "converter/angle_unwrap.h"

#include <bit>
#include <cmath>
#include <cstdint>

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

constexpr double TURN = 360;
constexpr double HALF_TURN = 180;
// Past this the ulp grows towards 8 and 360 stops being a multiple of it.
constexpr double CLOSED_FORM_LIMIT = 0x1p40;

int binadeOf(double x) {  // x = m * 2^binade, m in [1, 2); x positive and normal
  return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7FF) - 1023;
}

// Within rounding reach of the power of two at either end of its binade:
// the lowest or highest 2^12 of its mantissa values, a 2^-40 share of it.
// x positive and normal.
bool nearAPowerOfTwo(double x) {
  constexpr std::uint64_t MANTISSA = (1ULL << 52) - 1, REACH = 1ULL << 12;
  return ((std::bit_cast<std::uint64_t>(x) + (REACH - 1)) & MANTISSA) < 2 * REACH - 1;
}

// Rounding an integer c times by one bit, half to even each time, gives
// floor(m / 2^c) plus a carry: the carry after step j+1 is the majority of
// bits j and j+1 of m and the carry after step j (a round-up leaves an even
// value, which then rounds up again only past a set bit; no round-up leaves
// a tie to be settled by the bit above). That is the carry chain of adding m
// and m / 2, so the last carry is bit c of the sum of their low c bits.
std::uint64_t roundOneBitAtATime(std::uint64_t m, int times) {
  const std::uint64_t low = (1ULL << times) - 1;
  return (m >> times) + ((((m & low) + ((m >> 1) & low)) >> times) & 1);
}

// The angle after `turns` additions of 360, or NaN when the closed form
// cannot tell (the sum is next to a power of two). The angle's mantissa is
// rounded in its own bit pattern, where a carry out of the mantissa moves it
// into the next binade as the rounding would (fewer than 52 roundings, as
// below CLOSED_FORM_LIMIT, touch only mantissa bits).
double afterTurns(double angle, std::int64_t turns) {
  const double whole = TURN * static_cast<double>(turns);
  const double sum = angle + whole;
  if (nearAPowerOfTwo(sum)) return NAN;
  const int times = binadeOf(sum) - binadeOf(angle);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(angle);
  const std::uint64_t rounded = roundOneBitAtATime(bits, times) << times;
  return std::bit_cast<double>(rounded) + whole;  // exact
}

bool needsAnotherTurn(double lastEmitted, double angle) {
  return lastEmitted - angle > HALF_TURN;
}

// The result for one turn more or fewer than `value`, itself a result for
// `turns`: inside one binade and clear of its edges that is a plain, exact
// addition, as the rule's own would be.
double neighbour(double angle, double value, std::int64_t turns, int direction) {
  const double next = value + direction * TURN;
  if (binadeOf(next) == binadeOf(value) && !nearAPowerOfTwo(next)) return next;
  return afterTurns(angle, turns + direction);
}

// The rule's result for `angle`, past its first addition and needing more,
// searched from `turns` further additions; `turns` is left at the count
// found. The rule stops at the first count whose result passes its test,
// and the results grow with the count, so the search steps up while the
// test fails and down while one fewer still passes. NaN when the closed form
// cannot tell.
double searchTurns(double lastEmitted, double angle, std::int64_t& turns) {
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
      static_cast<std::int64_t>((lastEmitted - HALF_TURN - angle) * (1.0 / TURN)) + 1;
  return turns < 1 ? 1 : turns;
}

// The rule's first steps, shared by both forms: true when they settle the
// result, left in `angle`; otherwise `angle` is past its first addition and
// needs further turns that the closed form can count.
bool settledWithoutTheClosedForm(double lastEmitted, double& angle) {
  if (angle < 0) angle += TURN;
  if (!needsAnotherTurn(lastEmitted, angle)) return true;
  // The first addition, from anywhere in [0, 360), may round at any bit.
  angle += TURN;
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
  const double result = searchTurns(lastEmitted, angle, turns);
  return std::isnan(result) ? unwrapAngleByTurns(lastEmitted, angle) : result;
}

double AngleUnwrapper::unwrap(double lastEmitted, double angle) {
  if (settledWithoutTheClosedForm(lastEmitted, angle)) return angle;
  if (turns_ > 0) {
    // The count is right when its result passes the rule's test and one
    // fewer does not (none fewer than one: `angle` itself failed it).
    const double result = afterTurns(angle, turns_);
    if (!std::isnan(result) && !needsAnotherTurn(lastEmitted, result) &&
        (turns_ == 1 || needsAnotherTurn(lastEmitted, neighbour(angle, result, turns_, -1))))
      return result;
  }
  std::int64_t turns = estimatedTurns(lastEmitted, angle);
  const double result = searchTurns(lastEmitted, angle, turns);
  if (std::isnan(result)) {
    turns_ = 0;
    return unwrapAngleByTurns(lastEmitted, angle);
  }
  turns_ = turns;
  return result;
}
