#include "converter/angle_unwrap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

void expectSameAsTheRule(double lastEmitted, double angle) {
  double expected = unwrapAngleByTurns(lastEmitted, angle);
  double got = unwrapAngle(lastEmitted, angle);
  ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
      << std::hexfloat << "last " << lastEmitted << " angle " << angle << " got " << got
      << " expected " << expected;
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
