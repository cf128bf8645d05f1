#include "machine/firmware.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace machine {
namespace {

constexpr double PI = std::numbers::pi;

Effect run(Firmware& firmware, const std::string& text) {
  GcodeLine line;
  EXPECT_TRUE(readGcodeLine(text, line)) << text;
  return applyGcodeLine(firmware, line);
}

Firmware after(const std::vector<std::string>& lines) {
  Firmware firmware;
  for (const std::string& text : lines) run(firmware, text);
  return firmware;
}

TEST(Firmware, AbsoluteAndRelativeModes) {
  struct Case {
    std::vector<std::string> lines;
    Position position;
  } cases[] = {
      {{"G1 X10 Y5 E1", "G1 Y7 E3"}, {10, 7, 0, 3}},
      {{"G91", "G1 X10 Y5 E1", "G1 X1 Z0.2 E2"}, {11, 5, 0.2, 3}},
      {{"M83", "G1 X10 E1", "G1 X20 E1"}, {20, 0, 0, 2}},
      {{"G91", "M82", "G1 X1 E5", "G1 X1 E6"}, {2, 0, 0, 6}},  // G91 moves, absolute E
      {{"M83", "G90", "G1 E5", "G1 E6"}, {0, 0, 0, 6}},          // G90 sets E absolute again
      {{"M083", "G1 E3", "G1 E4"}, {0, 0, 0, 7}},
      {{"M83;relative", "G1 E3", "G1 E4"}, {0, 0, 0, 7}},
      {{"G1 X10 E5", "G92 E0", "G1 E1"}, {10, 0, 0, 1}},
      {{"G1 X10 Y10", "G92 X0", "G1 X5"}, {5, 10, 0, 0}},
      {{"G1 X10 Y10 Z5", "G92", "G1 E1"}, {10, 10, 5, 1}},        // a bare G92 changes nothing
      {{"G1 X10 Y10", "G20", "G1 X1"}, {1, 10, 0, 0}},            // units stay the file's
      {{"G1 X10", "G92.1 X5", "G1 Y1"}, {10, 1, 0, 0}},            // subcodes are not G92
      {{"G1 X10 Y5", "G1 Xnan Y1e999 E2"}, {10, 5, 0, 2}},         // not finite: not followed
      {{"G1 X3 X4 Y1"}, {4, 1, 0, 0}},                              // the last word counts
      {{"G1 X10Y5"}, {10, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    Firmware f = after(c.lines);
    for (int axis = X; axis <= E; ++axis) EXPECT_DOUBLE_EQ(f.position[axis], c.position[axis]) << c.lines.back();
  }
}

// G92 renames the coordinates: the machine stays where it is, and later
// moves go where the new names say.
TEST(Firmware, RenamesShiftTheFrame) {
  struct Case {
    std::vector<std::string> lines;
    double machineX, machineY;
  } cases[] = {
      {{"G1 X10 Y10", "G92 X0 Y0"}, 10, 10},
      {{"G1 X10 Y10", "G92 X0 Y0", "G1 X1 Y2"}, 11, 12},
      {{"G1 X10 Y10", "G92 X0", "G91", "G1 X1"}, 11, 10},
      {{"G1 X1 Y1", "G92 Y6e16", "G92 Y0", "G1 Y1"}, 1, 2},  // renamed back exactly
      {{"G1 X2 Y90", "G92 Y450", "G1 Y360"}, 2, 0},
  };
  for (const Case& c : cases) {
    Firmware f = after(c.lines);
    const Position& machine = f.machine;
    EXPECT_DOUBLE_EQ(machine[X], c.machineX) << c.lines.back();
    EXPECT_DOUBLE_EQ(machine[Y], c.machineY) << c.lines.back();
  }
}

// G28 as Marlin runs it with its home at 0: no axis word homes X, Y and Z;
// axis words home the ones named (whatever their numbers); each homed axis
// is at 0 and its G92 shift is gone. E is not homed.
TEST(Firmware, HomingGoesToZeroAndClearsTheShift) {
  struct Case {
    std::vector<std::string> lines;
    Position coordinates, machine;
  } cases[] = {
      {{"G1 X10 Y10 Z5 E2", "G28"}, {0, 0, 0, 2}, {0, 0, 0, 2}},
      {{"G1 X10 Y10 Z5", "G28 X"}, {0, 10, 5, 0}, {0, 10, 5, 0}},
      {{"G1 X10 Y10 Z5", "G28 X0 Y0"}, {0, 0, 5, 0}, {0, 0, 5, 0}},
      {{"G1 X3 Y4", "G28", "G1 X1"}, {1, 0, 0, 0}, {1, 0, 0, 0}},
      {{"G1 X10 Y10", "G92 X0 Y0", "G28 X", "G1 X1"}, {1, 0, 0, 0}, {1, 10, 0, 0}},
      {{"G1 X10 E5", "G92 E0", "G28"}, {0, 0, 0, 0}, {0, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    Firmware f = after(c.lines);
    const Position& machine = f.machine;
    for (int axis = X; axis <= E; ++axis) {
      EXPECT_DOUBLE_EQ(f.position[axis], c.coordinates[axis]) << c.lines.back() << " axis " << axis;
      EXPECT_DOUBLE_EQ(machine[axis], c.machine[axis]) << c.lines.back() << " axis " << axis;
    }
  }
  Firmware f = after({"G1 X3 Y4"});
  Effect home = run(f, "G28");
  EXPECT_EQ(home.kind, Effect::Home);
  EXPECT_EQ(home.before[X], 3);
}

TEST(Firmware, MovesAndWhatTheyNeed) {
  Firmware f;
  EXPECT_EQ(run(f, "G1 F1200").kind, Effect::None);
  EXPECT_EQ(f.feed, 1200);
  Effect extrude = run(f, "G1 E2");
  EXPECT_EQ(extrude.kind, Effect::Move);
  EXPECT_FALSE(extrude.namesXY);
  Effect travel = run(f, "G0 X3 Y4 F6000");
  EXPECT_TRUE(travel.motion.rapid);
  EXPECT_TRUE(travel.namesXY);
  EXPECT_EQ(travel.motion.from[E], 2);
  EXPECT_EQ(extrude.motion.extruded, 2);
  EXPECT_EQ(run(f, "G1 X4 E1.5").motion.extruded, -0.5);
  EXPECT_EQ(travel.motion.to[X], 3);
  EXPECT_EQ(travel.motion.feed, 6000);
  EXPECT_EQ(run(f, "G1 X5 Finf").motion.feed, 6000);  // kept from line to line
  EXPECT_EQ(run(f, "G92 X1").kind, Effect::SetPosition);
  EXPECT_EQ(run(f, "M104 X5").kind, Effect::None);
  run(f, "M220 S250");
  run(f, "M221 S60");
  run(f, "M220");  // no S: unchanged
  run(f, "M221 Sinf");
  EXPECT_EQ(f.speedFactor, 250);
  EXPECT_EQ(f.flowFactor, 60);
  EXPECT_EQ(run(f, "G1 X6").motion.speedFactor, 250);
}

// The arc's points, as the machine passes them.
std::vector<Position> arcPoints(const Motion& m, int n) {
  std::vector<Position> points;
  for (int i = 0; i <= n; ++i) points.push_back(motionPoint(m, static_cast<double>(i) / n));
  return points;
}

TEST(Firmware, ArcsWithCentreOffsets) {
  Firmware f = after({"G1 X10 Y0"});
  Effect quarter = run(f, "G3 X0 Y10 I-10 J0 E1");  // counter-clockwise a quarter turn
  ASSERT_EQ(quarter.kind, Effect::Move);
  EXPECT_NEAR(quarter.motion.plan.sweep, PI / 2, 1e-12);
  Position middle = motionPoint(quarter.motion, 0.5);
  EXPECT_NEAR(middle[X], 10 * std::cos(PI / 4), 1e-12);
  EXPECT_NEAR(middle[Y], 10 * std::sin(PI / 4), 1e-12);
  EXPECT_NEAR(middle[E], 0.5, 1e-12);
  EXPECT_EQ(motionPoint(quarter.motion, 1), quarter.motion.to);

  Effect back = run(f, "G2 X10 Y0 I0 J-10");  // clockwise back the same way
  EXPECT_NEAR(back.motion.plan.sweep, -PI / 2, 1e-12);
  Effect longWay = run(f, "G2 X0 Y10 I-10 J0");  // clockwise the other way round
  EXPECT_NEAR(longWay.motion.plan.sweep, -3 * PI / 2, 1e-12);
  for (const Position& p : arcPoints(longWay.motion, 16)) EXPECT_NEAR(std::hypot(p[X], p[Y]), 10, 1e-9);

  Effect circle = run(f, "G3 X0 Y10 I0 J-10");  // end on the start: a full circle
  EXPECT_NEAR(circle.motion.plan.sweep, 2 * PI, 1e-12);
  Effect turns = run(f, "G2 X0 Y10 I0 J-10 P2");
  EXPECT_NEAR(turns.motion.plan.sweep, -6 * PI, 1e-12);
  Effect relative = run(f, "G91");
  (void)relative;
  Effect fromHere = run(f, "G3 X-1 Y1 I-1");  // relative end, I/J from the start
  EXPECT_NEAR(fromHere.motion.plan.centre.x, -1, 1e-12);
  EXPECT_NEAR(fromHere.motion.plan.centre.y, 10, 1e-12);
}

TEST(Firmware, ArcsWithRadius) {
  struct Case {
    std::string line;
    double centreX, centreY, sweep;
  } cases[] = {
      {"G3 X0 Y10 R10", 0, 0, PI / 2},            // shorter, counter-clockwise
      {"G3 X0 Y10 R-10", 10, 10, 3 * PI / 2},     // longer
      {"G2 X0 Y10 R10", 10, 10, -PI / 2},         // shorter, clockwise
      {"G2 X0 Y10 R-10", 0, 0, -3 * PI / 2},
      {"G3 X-10 Y0 R2", 0, 0, PI},                // chord longer than 2R: centre mid-chord
      {"G3 X-10 Y0 I3 J0 R10", 0, 0, PI},         // R wins over I/J
  };
  for (const Case& c : cases) {
    Firmware f = after({"G1 X10 Y0"});
    Effect arc = run(f, c.line);
    ASSERT_EQ(arc.kind, Effect::Move) << c.line;
    EXPECT_NEAR(arc.motion.plan.centre.x, c.centreX, 1e-9) << c.line;
    EXPECT_NEAR(arc.motion.plan.centre.y, c.centreY, 1e-9) << c.line;
    EXPECT_NEAR(arc.motion.plan.sweep, c.sweep, 1e-9) << c.line;
  }
}

TEST(Firmware, ArcsWithoutACentreDoNotMove) {
  for (std::string line : {"G2 X0 Y10", "G2 X0 Y10 I0 J0", "G3 X10 Y0 R5", "G2 X0 Y10 R0"}) {
    Firmware f = after({"G1 X10 Y0"});
    EXPECT_EQ(run(f, line).kind, Effect::None) << line;
    EXPECT_EQ(f.position[X], 10) << line;
  }
}

TEST(Firmware, ArcsInTheOtherPlanes) {
  // G18: Z and X with K and I; Y goes straight.
  Firmware f = after({"G1 X10 Y0 Z0", "G18"});
  Effect arc = run(f, "G2 X0 Z10 I-10 K0 Y4");
  ASSERT_EQ(arc.kind, Effect::Move);
  EXPECT_EQ(arc.motion.axisP, Z);
  EXPECT_EQ(arc.motion.axisQ, X);
  Position middle = motionPoint(arc.motion, 0.5);
  EXPECT_NEAR(std::hypot(middle[X], middle[Z]), 10, 1e-9);
  EXPECT_NEAR(middle[Y], 2, 1e-12);
  run(f, "G17");
  EXPECT_EQ(run(f, "G2 X10 Y4 I5 J0").motion.axisP, X);
}

TEST(Firmware, MotionsAreInTheMachinesPositions) {
  Firmware f = after({"G1 X10 Y10", "G92 X0 Y0"});
  Effect move = run(f, "G1 X2 Y4");
  Position middle = motionPoint(move.motion, 0.5);
  EXPECT_DOUBLE_EQ(middle[X], 11);
  EXPECT_DOUBLE_EQ(middle[Y], 12);
}

}  // namespace
}  // namespace machine
