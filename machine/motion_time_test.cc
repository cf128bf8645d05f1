#include "machine/motion_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace machine {
namespace {

constexpr double PI = std::numbers::pi;

Motion run(Firmware& firmware, const std::string& text) {
  GcodeLine line;
  EXPECT_TRUE(readGcodeLine(text, line)) << text;
  return applyGcodeLine(firmware, line).motion;
}

TEST(MotionTime, TheFirmwareMeasuresInItsOwnAxes) {
  struct Case {
    std::string before, line;
    double length;
  } cases[] = {
      {"G1 X0 Y0", "G1 X3 Y4", 5},
      {"G1 X0 Y0 Z0", "G1 X2 Y3 Z6", 7},
      {"G1 X0 Y0", "G1 E2.5", 2.5},                 // E alone when nothing else moves
      {"G1 X0 Y0", "G1 X3 Y4 E100", 5},             // E does not add to a move's length
      {"G1 X10 Y0", "G1 X10 Y90", 90},              // polar: degrees count as units
      {"G1 X10 Y0", "G3 X-10 Y0 I-10", 10 * PI},    // an arc: its length
      {"G1 X10 Y0 Z0", "G3 X-10 Y0 Z3 I-10", std::sqrt(100 * PI * PI + 9)},  // a helix
  };
  for (const Case& c : cases) {
    Firmware f;
    run(f, c.before);
    EXPECT_NEAR(firmwareLength(run(f, c.line)), c.length, 1e-12) << c.line;
  }
}

TEST(MotionTime, DurationIsTheLengthAtTheFeedTimesTheSpeedFactor) {
  EXPECT_DOUBLE_EQ(durationOf(10, 600, 100), 1);   // 600 units a minute: 10 a second
  EXPECT_DOUBLE_EQ(durationOf(10, 600, 200), 0.5);
  EXPECT_DOUBLE_EQ(durationOf(10, 600, 50), 2);
  EXPECT_EQ(durationOf(10, 0, 100), INFINITY);
  Firmware f;
  run(f, "M220 S300");
  Motion m = run(f, "G1 X30 F1800");
  EXPECT_DOUBLE_EQ(durationOf(m), 30 / (1800 * 3 / 60.0));
  EXPECT_DOUBLE_EQ(durationOf(m, 600, 100), 3);
}

TEST(MotionTime, HeadSpeedOverTheBed) {
  Firmware f;
  run(f, "G1 X10 Y0 F600");
  Motion turn = run(f, "G1 X10 Y90");  // 90 units at 10 a second: 9 s for a quarter circle
  EXPECT_NEAR(headSpeedAt(turn, Kinematics::Polar, 0.5), 10 * PI / 2 / 9, 1e-12);
  EXPECT_NEAR(headSpeedAt(turn, Kinematics::Cartesian, 0.5), 10, 1e-12);
  EXPECT_NEAR(physicalLength(turn, Kinematics::Polar), 10 * PI / 2, 1e-12);
  // In towards the centre while turning: slower as the radius shrinks.
  Motion spiral = run(f, "G1 X0 Y180");
  const double seconds = durationOf(spiral);
  for (double t : {0.0, 0.25, 0.5, 1.0}) {
    const double r = 10 * (1 - t);
    // Per unit of t, the head's travel whatever the feed.
    EXPECT_NEAR(headRateAt(spiral, Kinematics::Polar, t), std::sqrt(100 + r * r * PI * PI / 4), 1e-12) << t;
    EXPECT_NEAR(headSpeedAt(spiral, Kinematics::Polar, t), std::sqrt(100 + r * r * PI * PI / 4) / seconds, 1e-9)
        << t;
  }
  // The spiral's length, sqrt(100 + r²(π/2)²) integrated over t, and the
  // Cartesian reading of the same axes, a straight line.
  const double k = PI / 2;
  const double exact = 10 * (std::sqrt(1 + k * k) / 2 + std::asinh(k) / (2 * k));
  EXPECT_NEAR(physicalLength(spiral, Kinematics::Polar, 256), exact, 1e-8);
  EXPECT_NEAR(physicalLength(spiral, Kinematics::Cartesian), std::sqrt(100 + 90 * 90.0), 1e-9);
  Motion still = run(f, "G1 X0 Y180");
  EXPECT_EQ(headSpeedAt(still, Kinematics::Polar, 0.5), 0);
  EXPECT_EQ(headRateAt(still, Kinematics::Polar, 0.5), 0);
  // Two steps of Simpson's rule: the ends and the middle.
  const double simpson = (headRateAt(spiral, Kinematics::Polar, 0) + 4 * headRateAt(spiral, Kinematics::Polar, 0.5) +
                          headRateAt(spiral, Kinematics::Polar, 1)) / 6;
  EXPECT_NEAR(physicalLength(spiral, Kinematics::Polar, 2), simpson, 1e-12);
}

}  // namespace
}  // namespace machine
