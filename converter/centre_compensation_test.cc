/*
 * Checks the radius-to-percentage bands at their edges, and that a run of radii writes a line just
 * when a factor changes.
 */
#include "converter/centre_compensation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace converter {

using format::OutputBuffer;

// Radii are truncated to whole units first, so 19.99 gives 300 - 190 = 110, while 24.9 gives 60,
// which is raised to 100. Flow below radius 1 would be 0 and becomes 60.
TEST(CentreCompensation, PercentagesFollowTheRadiusBands) {
  struct Case {
    double radius;
    int speed;
    int flow;
  } cases[] = {
      {0, 300, 60},       {std::nextafter(1.0, 0.0), 300, 60}, {1, 290, 25},  {2.5, 280, 50},
      {3, 270, 75},       {4.99, 260, 100},                    {5, 250, 100}, {19.99, 110, 100},
      {20, 100, 100},     {24.9, 100, 100},                    {25, 100, 100}, {1000, 100, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(speedPercentForRadius(c.radius), c.speed) << c.radius;
    EXPECT_EQ(flowPercentForRadius(c.radius), c.flow) << c.radius;
  }
}

TEST(CentreCompensation, WritesOnlyTheValuesThatChange) {
  std::string written;
  OutputBuffer out([&](std::string_view s) { written.append(s); });
  WrittenState state;
  writeCentreOverrides(0.2, state, out);
  writeCentreOverrides(0.5, state, out);
  writeCentreOverrides(1.5, state, out);
  // Flow reaches 100 here, so the step to 30 writes a speed line alone and the step to 40 writes
  // nothing.
  writeCentreOverrides(4.5, state, out);
  writeCentreOverrides(30, state, out);
  writeCentreOverrides(40, state, out);
  out.flush();
  EXPECT_EQ(written, "M220 S300\nM221 S60\nM220 S290\nM221 S25\nM220 S260\nM221 S100\nM220 S100\n");
  EXPECT_EQ(state.lastSpeedFactor, 100);
  EXPECT_EQ(state.lastFlowFactor, 100);
}

}  // namespace converter
