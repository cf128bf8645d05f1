/*
 * Feeds short G-code programs to a fresh machine and checks what the last line reports. The
 * earlier lines only set up state, such as a position, a relative mode or a renamed coordinate.
 * The cases cover where the head ends up, what a line says about itself, and the filament and
 * M220/M221 factors.
 */
#include "tests/physical/polar_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace physical {
namespace {

// The earlier results are dropped; those lines count only through the state they leave in
// `machine`.
PolarLine readAll(PolarMachine& machine, const std::vector<std::string>& lines) {
  PolarLine line;
  for (const std::string& text : lines) line = readPolarLine(machine, text);
  return line;
}

PolarLine lastOf(const std::vector<std::string>& lines) {
  PolarMachine machine;
  return readAll(machine, lines);
}

TEST(PolarOutputReading, RadiusAndAngleBecomeTheHeadsPoint) {
  struct Case {
    std::vector<std::string> lines;
    double x, y;
  } cases[] = {
      {{"G1 X2.0000000000 Y90.0000000000 "}, 0, 2},
      {{"G1 X2 Y30"}, std::sqrt(3.0), 1},
      {{"G1 X2 Y-30"}, std::sqrt(3.0), -1},
      {{"G1 X2 Y1000170"}, 0, 2},                                    // many turns on
      {{"G1 X2 Y0", "G1 Y90"}, 0, 2},                                // a missing word stays
      {{"G1 X1 Y0", "G91", "G1 X1 Y45", "G1 X0 Y45"}, 0, 2},          // relative steps add up
      {{"G1 X2 Y90", "G92 Y450", "G1 Y360"}, 2, 0},                  // a renamed angle
      {{"G1 X2 Y0", "G92 Y10", "G1 Y100"}, 0, 2},
      {{"g1 x2 y90"}, 0, 2},
      {{"G1 X2 Y90", "G28"}, 0, 0},                                 // homed: radius 0, angle 0
      {{"G1 X2 Y90", "G28", "G1 X1"}, 1, 0},
  };
  // For example, an angle of 90 renamed to 450 and then sent to 360 turns back by 90, which puts
  // the head at angle 0, point (2, 0).
  for (const Case& c : cases) {
    const PolarLine line = lastOf(c.lines);
    EXPECT_NEAR(line.point.x, c.x, 1e-9) << c.lines.back();
    EXPECT_NEAR(line.point.y, c.y, 1e-9) << c.lines.back();
  }
}

TEST(PolarOutputReading, StepsRenamesAndWhatIsNotAMove) {
  const PolarLine step = lastOf({"G1 X1 Y350", "G1 X1 Y10"});
  EXPECT_TRUE(step.moves);
  // The plain difference 10 - 350, not the 20 degrees of the short way round.
  EXPECT_DOUBLE_EQ(step.angleStep, -340);
  const PolarLine rename = lastOf({"G1 X1 Y10", "G92 Y370"});
  EXPECT_TRUE(rename.renamesAngle);
  EXPECT_DOUBLE_EQ(rename.angleRename, 360);
  EXPECT_FALSE(rename.moves);
  EXPECT_TRUE(lastOf({"G2 X1 Y1 I1"}).unfollowed);
  EXPECT_TRUE(lastOf({"G1X1Y1"}).unfollowed);
  EXPECT_FALSE(lastOf({"G1 E5 F300"}).moves);
  EXPECT_FALSE(lastOf({"G1 X1 Ynan"}).finite);
  EXPECT_FALSE(lastOf({"G92 Yinf"}).finite);
}

TEST(PolarOutputReading, FilamentAndFactors) {
  EXPECT_DOUBLE_EQ(lastOf({"G1 X1 Y0 E2", "G1 X2 Y0 E2.5"}).filament, 0.5);
  EXPECT_DOUBLE_EQ(lastOf({"M83", "G1 X1 Y0 E2", "G1 X2 Y0 E0.5"}).filament, 0.5);
  EXPECT_DOUBLE_EQ(lastOf({"G91", "G1 X1 Y0 E2", "G1 X2 Y0 E0.5"}).filament, 0.5);
  EXPECT_DOUBLE_EQ(lastOf({"G1 E4", "G92 E0", "G1 X2 Y0 E0.5"}).filament, 0.5);
  PolarMachine machine;
  // The infinite factor is expected to be ignored, leaving the 25 set before it.
  readAll(machine, {"M220 S300", "M221 S25", "M221 Sinf"});
  EXPECT_EQ(machine.firmware.speedFactor, 300);
  EXPECT_EQ(machine.firmware.flowFactor, 25);
}

}  // namespace
}  // namespace physical
