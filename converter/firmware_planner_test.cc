#include "converter/firmware_planner.h"

#include <gtest/gtest.h>

namespace converter {

// One straight segment from a stop to a stop: two trapezoids, the second
// at half the speed.
TEST(FirmwarePlanner, ALoweredSegmentCostsItsTrapezoidsDifference) {
  FirmwarePlanner planner(5);
  planner.addSegment(100, 1, 0, 0, 0, 1000, 50, 25);
  planner.stop();
  // 0.05 s up and down, 97.5 at 50; 0.025 s each, 99.375 at 25.
  EXPECT_NEAR(planner.takeExtraSeconds(), (2 * 0.025 + 99.375 / 25) - (2 * 0.05 + 97.5 / 50), 1e-9);
  EXPECT_EQ(planner.takeExtraSeconds(), 0);
}

// A run of short segments in a line, one of them lowered: the head slows
// for it and speeds up after, at the acceleration; far more segments than
// the planner keeps at once.
TEST(FirmwarePlanner, ALongRunCostsWhatItsLoweredSegmentAloneDoes) {
  for (const int lowered : {10, 20000}) {
    FirmwarePlanner planner(5);
    for (int k = 0; k < 30000; ++k) planner.addSegment(1, 1, 0, 0, 0, 1000, 50, k == lowered ? 25 : 50);
    planner.stop();
    // Down from 50 to 25 and back up: 2 × 0.025 s over 2 × 0.9375 units,
    // then the segment at 25, against 2.875 units at 50.
    EXPECT_NEAR(planner.takeExtraSeconds(), 2 * 0.025 + 1.0 / 25 - 2.875 / 50, 1e-6) << lowered;
  }
}

}  // namespace converter
