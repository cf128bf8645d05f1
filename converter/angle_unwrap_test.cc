#include "converter/angle_unwrap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace converter {

namespace {

void expectBitsEqual(double got, double expected, double lastEmitted, double angle,
                     const char* form) {
  ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
      << form << std::hexfloat << ": last " << lastEmitted << " angle " << angle << " got "
      << got << " expected " << expected;
}

// Both forms against the rule. The cached form is asked twice: by an
// unwrapper that last saw some other pair (so its turn count is usually
// wrong) and, again, by the same unwrapper now holding this pair's count.
void expectSameAsTheRule(double lastEmitted, double angle) {
  static AngleUnwrapper unwrapper;
  const double expected = unwrapAngleByTurns(lastEmitted, angle);
  expectBitsEqual(unwrapAngle(lastEmitted, angle), expected, lastEmitted, angle, "closed form");
  expectBitsEqual(unwrapper.unwrap(lastEmitted, angle), expected, lastEmitted, angle,
                  "cached, count from another pair");
  expectBitsEqual(unwrapper.unwrap(lastEmitted, angle), expected, lastEmitted, angle,
                  "cached, count from this pair");
}

// Unwraps `raws` in turn as the conversion does, each against the angle
// written before it, with the re-base into one turn past 1,000,000 degrees,
// checking the cached form at every step.
void expectSequenceLikeTheRule(double lastEmitted, const std::vector<double>& raws) {
  AngleUnwrapper unwrapper;
  for (double raw : raws) {
    const double expected = unwrapAngleByTurns(lastEmitted, raw);
    expectBitsEqual(unwrapper.unwrap(lastEmitted, raw), expected, lastEmitted, raw, "cached");
    lastEmitted = expected > 1000000 ? std::fmod(expected, 360) : expected;
  }
}

// Raw angles of a point turning `step` degrees at a time from `start`.
std::vector<double> turning(double start, double step, int count) {
  std::vector<double> raws;
  for (int i = 0; i < count; ++i) raws.push_back(std::remainder(start + step * i, 360.0));
  return raws;
}

}  // namespace

TEST(UnwrapAngle, OnlyAddsWholeTurns) {
  EXPECT_EQ(unwrapAngle(0, -90), 270);
  EXPECT_EQ(unwrapAngle(0, 90), 90);
  EXPECT_EQ(unwrapAngle(350, 5), 365);
  EXPECT_EQ(unwrapAngle(185.7, -174.3), 185.7);
  EXPECT_EQ(unwrapAngle(1.9, -1.9), 358.1);  // clockwise through 0 is not brought down
  EXPECT_EQ(unwrapAngle(720 + 180, 0), 720);
}

TEST(UnwrapAngle, RandomPairsMatchTheRuleBitForBit) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> last(0, 1100000);
  std::uniform_real_distribution<double> angle(-180, 180);
  for (int i = 0; i < 1000000; ++i) expectSameAsTheRule(last(random), angle(random));
}

TEST(UnwrapAngle, AdversarialPairsMatchTheRuleBitForBit) {
  // Raw angles at binade edges and with full mantissas, whose first and
  // later roundings differ.
  std::vector<double> angles = {0.0, -0.0, 180, -180, 360 - 0x1p-44, std::nextafter(0.0, 1.0),
                                -std::nextafter(0.0, 1.0), 1e-300, -1e-300};
  for (int e : {-1074, -1022, -60, -44, -30, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}) {
    double edge = std::ldexp(1.0, e);
    for (double a : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e9)}) {
      angles.push_back(a);
      angles.push_back(-a);
      angles.push_back(a * 1.4999999999999998);
    }
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 60; ++i) {  // odd mantissas: every rounding has work to do
    double a = std::bit_cast<double>((std::bit_cast<std::uint64_t>(std::ldexp(1.0, 7)) | 1) +
                                     (random() & ((1ULL << 52) - 2)));
    angles.push_back(a);
    angles.push_back(-a);
  }
  // Last angles near every power of two the sums cross, near the re-base
  // limit, and where the rule's test sits right at its edge.
  std::vector<double> lasts = {0, 180, 540, 1000000, 1000180, std::nextafter(1000000.0, 2e6)};
  for (int e = 8; e <= 21; ++e) {
    for (double offset : {-540.0, -361.0, -180.0, -0.5, 0.0, 0.5, 180.0, 360.0, 541.0}) {
      double base = std::ldexp(1.0, e) + offset;
      lasts.push_back(base);
      lasts.push_back(std::nextafter(base, 0.0));
      lasts.push_back(std::nextafter(base, 1e9));
    }
  }
  for (double last : lasts)
    for (double a : angles) {
      expectSameAsTheRule(last, a);
      // The test's own edge: the turn that lands exactly 180 below `last`.
      double landed = unwrapAngleByTurns(last, a);
      for (double near : {landed + 180, std::nextafter(landed + 180, 0.0), std::nextafter(landed + 180, 1e9)})
        expectSameAsTheRule(near, a);
    }
}

TEST(AngleUnwrapper, SequencesMatchTheRuleBitForBit) {
  // Steady turning both ways, through the re-base; then jumps, where the
  // count found last time is wrong by up to half a turn's worth of turns.
  expectSequenceLikeTheRule(0, turning(0, 0.667, 20000));
  expectSequenceLikeTheRule(0, turning(0, 97.3, 25000));  // two re-bases
  expectSequenceLikeTheRule(999000, turning(10, 0.0123456789, 10000));
  expectSequenceLikeTheRule(500000, turning(170, -0.731, 10000));
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> anywhere(-180, 180);
  std::vector<double> jumps = {0};
  for (int i = 1; i < 20000; ++i) jumps.push_back(i % 3 == 0 ? anywhere(random) : jumps.back() + 1);
  expectSequenceLikeTheRule(0, jumps);
}

TEST(AngleUnwrapper, SequencesAcrossBinadeEdgesMatchTheRuleBitForBit) {
  // The written angle climbs through each power of two a print reaches,
  // where the additions start to round and the count's result moves to
  // another binade; steps of full-mantissa sizes make every rounding work.
  for (int e = 9; e <= 20; ++e) {
    const double edge = std::ldexp(1.0, e);
    const double start = edge - 1500 - std::fmod(edge - 1500, 360.0);
    expectSequenceLikeTheRule(start, turning(0.1234567890123, 0.7071067811865476, 6000));
    expectSequenceLikeTheRule(start, turning(359.9, -0.5773502691896257, 200));
  }
}

TEST(AngleUnwrapper, LargeTurnCountsMatchTheRuleBitForBit) {
  // Far past any print: the roundings span up to 22 bits.
  std::mt19937_64 random(23);
  for (double last : {0x1p24 + 179.0, 0x1p25 - 181.0, 0x1p27, 0x1p30 - 0.5}) {
    for (int i = 0; i < 6; ++i) {
      const double angle =
          std::bit_cast<double>((std::bit_cast<std::uint64_t>(100.0) | 1) + (random() & ((1ULL << 50) - 2)));
      expectSameAsTheRule(last, angle);
      expectSameAsTheRule(last, -angle);
    }
  }
}

}  // namespace converter
