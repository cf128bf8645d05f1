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

// 2^e for a normal result, built from its bits: ldexp is a library call.
double powerOfTwo(int e) { return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52); }

bool nearAPowerOfTwo(double x, int binade) {
  const double reach = powerOfTwo(binade - 40);
  return x - powerOfTwo(binade) < reach || powerOfTwo(binade + 1) - x < reach;
}

// Rounding an integer k times by one bit, half to even each time, gives
// floor(m / 2^k) plus 0 or 1, and which one depends only on m's lowest k+1
// bits (proof by induction on k). So k <= 5 steps take one lookup in a
// 64-bit mask, bit r saying whether residue r ends one higher.
constexpr std::uint64_t oneBitRoundingsMask(int k) {
  std::uint64_t mask = 0;
  for (std::uint64_t residue = 0; residue < (2ULL << k); ++residue) {
    std::uint64_t v = residue;
    for (int step = 0; step < k; ++step) v = (v >> 1) + (v & (v >> 1) & 1);
    mask |= (v - (residue >> k)) << residue;
  }
  return mask;
}

constexpr std::uint64_t ONE_BIT_ROUNDINGS[] = {
    oneBitRoundingsMask(0), oneBitRoundingsMask(1), oneBitRoundingsMask(2),
    oneBitRoundingsMask(3), oneBitRoundingsMask(4), oneBitRoundingsMask(5)};

std::uint64_t roundOneBitAtATime(std::uint64_t m, int times) {
  for (; times > 0; times -= 5) {
    const int k = times < 5 ? times : 5;
    m = (m >> k) + ((ONE_BIT_ROUNDINGS[k] >> (m & ((2ULL << k) - 1))) & 1);
  }
  return m;
}

// The angle after `turns` additions of 360, or NaN when the closed form
// cannot tell (the sum is next to a power of two).
double afterTurns(double angle, std::int64_t turns) {
  const double sum = angle + TURN * static_cast<double>(turns);
  const int from = binadeOf(angle);
  const int to = binadeOf(sum);
  if (nearAPowerOfTwo(sum, to)) return NAN;
  const std::uint64_t mantissa = roundOneBitAtATime(
      (std::bit_cast<std::uint64_t>(angle) & ((1ULL << 52) - 1)) | (1ULL << 52), to - from);
  const double rounded = static_cast<double>(mantissa) * powerOfTwo(to - 52);  // exact
  return rounded + TURN * static_cast<double>(turns);
}

bool needsAnotherTurn(double lastEmitted, double angle) {
  return lastEmitted - angle > HALF_TURN;
}

// The result for one turn more or fewer than `value`, itself a result for
// `turns`: inside one binade and clear of its edges that is a plain, exact
// addition, as the rule's own would be.
double neighbour(double angle, double value, std::int64_t turns, int direction) {
  const double next = value + direction * TURN;
  const int binade = binadeOf(value);
  if (binadeOf(next) == binade && !nearAPowerOfTwo(next, binade)) return next;
  return afterTurns(angle, turns + direction);
}

}  // namespace

double unwrapAngle(double lastEmitted, double angle) {
  if (angle < 0) angle += TURN;
  if (!needsAnotherTurn(lastEmitted, angle)) return angle;
  // The first addition, from anywhere in [0, 360), may round at any bit.
  angle += TURN;
  if (!needsAnotherTurn(lastEmitted, angle)) return angle;
  if (!(lastEmitted < CLOSED_FORM_LIMIT)) return unwrapAngleByTurns(lastEmitted, angle);

  // The rule stops at the first count of further turns whose result passes
  // its test; the results grow with the count, so step from an estimate.
  // Only an estimate, checked below, so a multiplication and a truncation
  // serve as well as a division and a ceiling.
  std::int64_t turns =
      static_cast<std::int64_t>((lastEmitted - HALF_TURN - angle) * (1.0 / TURN)) + 1;
  if (turns < 1) turns = 1;
  double result = afterTurns(angle, turns);
  while (!std::isnan(result) && needsAnotherTurn(lastEmitted, result)) {
    result = neighbour(angle, result, turns, +1);
    ++turns;
  }
  while (!std::isnan(result) && turns > 1) {
    double fewer = neighbour(angle, result, turns, -1);
    if (std::isnan(fewer)) {  // the closed form cannot tell: the rule will
      result = fewer;
      break;
    }
    if (needsAnotherTurn(lastEmitted, fewer)) break;
    result = fewer;
    --turns;
  }
  return std::isnan(result) ? unwrapAngleByTurns(lastEmitted, angle) : result;
}
