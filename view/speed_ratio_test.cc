// The speed ratio's bands and a motion's profile on both machines.
#include "view/speed_ratio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace view {
namespace {

constexpr double PI = 3.141592653589793;

Motion straight(Position from, Position to, double feed, double speedFactor = 100) {
  Motion m;
  m.from = from;
  m.to = to;
  m.feed = feed;
  m.speedFactor = speedFactor;
  return m;
}

TEST(SpeedRatio, BandsAreQuarterOctaves) {
  struct Case {
    double ratio;
    int band;
  } cases[] = {
      {1, 0},           {1.08, 0},  {0.93, 0},    {1.1, 1},           {std::sqrt(2), 2}, {2, 4},
      {100, 4},         {0.5, -4},  {0, -4},      {1 / std::sqrt(2), -2}, {NAN, NO_SPEED_BAND},
      {INFINITY, NO_SPEED_BAND},   {-1, NO_SPEED_BAND},
  };
  for (const Case& c : cases) EXPECT_EQ(speedBandOf(c.ratio), c.band) << c.ratio;
}

TEST(SpeedRatio, ATangentialMoveAtALargeRadiusRunsRadiusTimesPiOver180TooFast) {
  // One degree at radius 150 under F3000: the firmware runs one unit of its
  // own at 50 units/s, the head covers 150·π/180 units of the bed.
  const Motion m = straight({150, 10, 0.2, 0}, {150, 11, 0.2, 0.05}, 3000);
  EXPECT_DOUBLE_EQ(askedSpeedOf(m), 50);
  const SpeedProfile p = speedProfileOf(m, Kinematics::Polar, askedSpeedOf(m));
  for (int i = 0; i < SPEED_PIECES; ++i) {
    EXPECT_NEAR(p.ratio[i], 150 * PI / 180, 1e-12);
    EXPECT_NEAR(p.length[i], 150 * PI / 180 / SPEED_PIECES, 1e-12);
  }
  // A feed compensated for that (F' = F × firmware length / physical), the
  // head runs at the slicer's 50 units/s.
  const Motion exact = straight(m.from, m.to, 3000 / (150 * PI / 180));
  for (double r : speedProfileOf(exact, Kinematics::Polar, 50).ratio) EXPECT_NEAR(r, 1, 1e-12);
  // On a Cartesian machine the same axes are the bed's: exactly the feed.
  for (double r : speedProfileOf(m, Kinematics::Cartesian, 50).ratio) EXPECT_NEAR(r, 1, 1e-12);
}

TEST(SpeedRatio, ARadialMoveRunsAtTheSpeedFactor) {
  const Motion m = straight({5, 30, 0, 0}, {6, 30, 0, 0}, 1200, 250);
  EXPECT_DOUBLE_EQ(askedSpeedOf(m), 50);
  for (double r : speedProfileOf(m, Kinematics::Polar, 20).ratio) EXPECT_NEAR(r, 2.5, 1e-12);
  // Without a feed no time is known: no ratio, the length still counted.
  const SpeedProfile none = speedProfileOf(straight({5, 30, 0, 0}, {6, 30, 0, 0}, 0), Kinematics::Polar, 20);
  EXPECT_EQ(askedSpeedOf(straight({5, 30, 0, 0}, {6, 30, 0, 0}, 0)), 0);
  for (int i = 0; i < SPEED_PIECES; ++i) {
    EXPECT_TRUE(std::isnan(none.ratio[i]));
    EXPECT_NEAR(none.length[i], 1.0 / SPEED_PIECES, 1e-9);
  }
}

TEST(SpeedRatio, TheRatioChangesAlongAMoveThatNearsTheCentre) {
  // From radius 1 to 0.2 while turning 90 degrees: slower towards the end.
  const Motion m = straight({1, 0, 0, 0}, {0.2, 90, 0, 0}, 600);
  const SpeedProfile p = speedProfileOf(m, Kinematics::Polar, askedSpeedOf(m));
  for (int i = 1; i < SPEED_PIECES; ++i) EXPECT_LT(p.ratio[i], p.ratio[i - 1]);
  const double t = 0.5 / SPEED_PIECES, radius = 1 - 0.8 * t, turn = radius * PI / 2;
  EXPECT_NEAR(p.ratio[0], std::sqrt(0.64 + turn * turn) / std::sqrt(0.64 + 90.0 * 90.0), 1e-12);
}

}  // namespace
}  // namespace view
