#include "machine/segment_demand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace machine {

namespace {

// A segment across the radius at `radius`, turning `turn` degrees, at
// `feed` units/min.
Motion across(double radius, double turn, double feed) {
  Motion motion;
  motion.from = {radius, 0, 0, 0};
  motion.to = {radius, turn, 0, 0};
  motion.feed = feed;
  return motion;
}

}  // namespace

TEST(SegmentDemand, TheHeadAcceleratesAtTheHeadsShareAndTheAngleAxisAtItsOwn) {
  // At radius 100 a degree is 1.745 units of the head's path.
  const SegmentDemand far = segmentDemand(across(100, 1, 600), 3000);
  EXPECT_NEAR(far.headAcceleration, 3000 * 100 * std::numbers::pi / 180, 0.5);
  EXPECT_NEAR(far.turnAcceleration, 3000, 1e-9);
  EXPECT_NEAR(far.turnRate, 10, 1e-9);  // 600 units/min of a degree each
  // Radially the head has the firmware's length: the acceleration itself,
  // and the bed does not turn.
  Motion radial;
  radial.to = {10, 0, 0, 0};
  radial.feed = 600;
  const SegmentDemand out = segmentDemand(radial, 3000);
  EXPECT_NEAR(out.headAcceleration, 3000, 1e-9);
  EXPECT_EQ(out.turnRate, 0);
  EXPECT_EQ(out.turnAcceleration, 0);
}

TEST(SegmentDemand, FiguresSpreadTheHeadsAccelerationOverThePlannedOne) {
  DemandFigures figures;
  // The acceleration in force scaled as exact mode scales it: the head at the plan.
  const double factor = 180 / (std::numbers::pi * 50);
  figures.add(across(50, 2, 600 * factor), 3000 * factor, 3000, true);
  figures.add(across(50, 2, 600), 3000, 3000, false);  // travel: not spread
  EXPECT_NEAR(figures.headAcceleration.percentile(0.05), 1, 0.004);
  EXPECT_NEAR(figures.headAcceleration.percentile(0.95), 1, 0.004);
  // The scaled segment turns the bed the faster and the harder.
  EXPECT_NEAR(figures.fastestTurn, 10 * factor, 1e-9);
  EXPECT_NEAR(figures.hardestTurnAcceleration, 3000 * factor, 1e-6);
}

TEST(SegmentDemand, TheFirmwareTakesItsAccelerationFromM204AndM201) {
  Firmware firmware;
  EXPECT_EQ(accelerationInForce(firmware, 3000), 3000);
  GcodeLine line;
  for (const char* text : {"M201 X10000 Y8000", "M204 P7000 R2500 T9000"}) {
    ASSERT_TRUE(readGcodeLine(text, line));
    applyGcodeLine(firmware, line);
  }
  EXPECT_EQ(accelerationInForce(firmware, 3000), 7000);
  ASSERT_TRUE(readGcodeLine("M204 S9000", line));
  applyGcodeLine(firmware, line);
  EXPECT_EQ(accelerationInForce(firmware, 3000), 8000);  // M201 caps it
}

}  // namespace machine
