// Keeps the written angle continuous: whole turns are added where the raw
// angle wraps, so the machine never spins back the long way.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "converter/degrees.h"

namespace converter {

// The rule itself: brings `angle` (degrees, in [-180, 180]) into [0, 360),
// then adds 360 until it lies no more than 180 below `lastEmitted`, one
// rounded addition at a time. Never subtracts.
inline double unwrapAngleByTurns(double lastEmitted, double angle) {
  if (angle < 0) angle += 360;
  while (lastEmitted - angle > 180) angle += 360;
  return angle;
}

// The same result, bit for bit, without one addition per turn: late in a
// print centred on the machine the rule above loops thousands of times.
double unwrapAngle(double lastEmitted, double angle);

// The closed form's pieces (angle_unwrap.cc tells why it is exact), shared
// by the cached form inline and the search out of line.
namespace unwrap_detail {

// Past this the ulp grows towards 8 and 360 stops being a multiple of it.
constexpr double CLOSED_FORM_LIMIT = 0x1p40;

inline int binadeOf(double x) {  // x = m * 2^binade, m in [1, 2); x positive and normal
  return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7FF) - 1023;
}

// Within rounding reach of the power of two at either end of its binade:
// the lowest or highest 2^12 of its mantissa values, a 2^-40 share of it.
// x positive and normal.
inline bool nearAPowerOfTwo(double x) {
  constexpr std::uint64_t MANTISSA = (1ULL << 52) - 1, REACH = 1ULL << 12;
  return ((std::bit_cast<std::uint64_t>(x) + (REACH - 1)) & MANTISSA) < 2 * REACH - 1;
}

// Rounding an integer c times by one bit, half to even each time, gives
// floor(m / 2^c) plus a carry: the carry after step j+1 is the majority of
// bits j and j+1 of m and the carry after step j (a round-up leaves an even
// value, which then rounds up again only past a set bit; no round-up leaves
// a tie to be settled by the bit above). That is the carry chain of adding m
// and m / 2, so the last carry is bit c of the sum of their low c bits.
inline std::uint64_t roundOneBitAtATime(std::uint64_t m, int times) {
  const std::uint64_t low = (1ULL << times) - 1;
  return (m >> times) + ((((m & low) + ((m >> 1) & low)) >> times) & 1);
}

// The angle after the additions of 360 that make up `whole`, or NaN when
// the closed form cannot tell (the sum is next to a power of two). The
// angle's mantissa is
// rounded in its own bit pattern, where a carry out of the mantissa moves
// it into the next binade as the rounding would (fewer than 52 roundings,
// as below CLOSED_FORM_LIMIT, touch only mantissa bits).
inline double afterTurnsOf(double angle, double whole) {
  const double sum = angle + whole;
  if (nearAPowerOfTwo(sum)) return NAN;
  const int times = binadeOf(sum) - binadeOf(angle);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(angle);
  const std::uint64_t rounded = roundOneBitAtATime(bits, times) << times;
  return std::bit_cast<double>(rounded) + whole;  // exact
}

// The same after `turns` additions: 360 * turns is exact below
// CLOSED_FORM_LIMIT.
inline double afterTurns(double angle, std::int64_t turns) {
  return afterTurnsOf(angle, TURN_DEGREES * static_cast<double>(turns));
}

inline bool needsAnotherTurn(double lastEmitted, double angle) {
  return lastEmitted - angle > HALF_TURN_DEGREES;
}

// The result for one turn more or fewer than `value`, itself a result for
// `turns`: inside one binade and clear of its edges that is a plain, exact
// addition, as the rule's own would be.
inline double neighbour(double angle, double value, std::int64_t turns, int direction) {
  const double next = value + direction * TURN_DEGREES;
  if (binadeOf(next) == binadeOf(value) && !nearAPowerOfTwo(next)) return next;
  return afterTurns(angle, turns + direction);
}

}  // namespace unwrap_detail

// The same result again, fed by the count of turns it found on the call
// before and checking it instead of searching: along a print that count
// changes only where the raw angle wraps. Any pair may be passed (after a
// re-base, a jump, a first call): a count that no longer fits is found
// afresh.
class AngleUnwrapper {
 public:
  // Inline, since it runs once per segment line: the rule's first steps,
  // then the count found last time, checked; a search only when it fails.
  double unwrap(double lastEmitted, double angle) {
    using namespace unwrap_detail;
    if (angle < 0) angle += TURN_DEGREES;
    if (!needsAnotherTurn(lastEmitted, angle)) return angle;
    // The first addition, from anywhere in [0, 360), may round at any bit.
    angle += TURN_DEGREES;
    if (!needsAnotherTurn(lastEmitted, angle)) return angle;
    if (!(lastEmitted < CLOSED_FORM_LIMIT)) return unwrapAngleByTurns(lastEmitted, angle);
    if (turns_ > 0) {
      // The count is right when its result passes the rule's test and one
      // fewer does not (none fewer than one: `angle` itself failed it).
      const double result = afterTurnsOf(angle, turnsAngle_);
      if (!std::isnan(result) && !needsAnotherTurn(lastEmitted, result) &&
          (turns_ == 1 || needsAnotherTurn(lastEmitted, neighbour(angle, result, turns_, -1))))
        return result;
    }
    return searchTurns(lastEmitted, angle);
  }

 private:
  // `angle` past its first addition and needing more turns, below the
  // closed form's limit: the count searched afresh and kept.
  double searchTurns(double lastEmitted, double angle);

  std::int64_t turns_ = 0;   // 0: none found yet
  double turnsAngle_ = 0;    // 360 * turns_
};

}  // namespace converter
