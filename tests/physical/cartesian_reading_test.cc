#include "tests/physical/cartesian_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace physical {
namespace {

constexpr double PI = std::numbers::pi;

// Reads the lines in order and returns what the last one did.
CartesianLine readAll(CartesianMachine& machine, const std::vector<std::string>& lines) {
  CartesianLine line;
  for (const std::string& text : lines) line = readCartesianLine(machine, text);
  return line;
}

CartesianLine lastOf(const std::vector<std::string>& lines) {
  CartesianMachine machine;
  return readAll(machine, lines);
}

void expectPoint(Point p, double x, double y, const std::string& what) {
  EXPECT_NEAR(p.x, x, 1e-12) << what;
  EXPECT_NEAR(p.y, y, 1e-12) << what;
}

TEST(CartesianInputReading, StraightMovesInEveryForm) {
  struct Case {
    std::vector<std::string> lines;
    double fromX, fromY, toX, toY;
  } cases[] = {
      {{"G1 X10 Y5"}, 0, 0, 10, 5},
      {{"G1 X10 Y5", "G0 Y7"}, 10, 5, 10, 7},                  // a missing axis stays
      {{"G1 X10 Y5", "G1 X2"}, 10, 5, 2, 5},
      {{"G1 F300 Y5 E2 X1 Z3"}, 0, 0, 1, 5},                   // any word order
      {{"g01 x3 y4"}, 0, 0, 3, 4},                             // either case, zero-padded
      {{"G0001 X3 Y4"}, 0, 0, 3, 4},
      {{"G00\tX3\t\tY4"}, 0, 0, 3, 4},                         // tabs separate words
      {{"G1 X3 X4 Y1"}, 0, 0, 4, 1},                           // the last word counts
      {{"G1 X21 Y0 ; Extrude Y9"}, 0, 0, 21, 0},               // a comment is not read
      {{"G1 X"}, 0, 0, 0, 0},                                  // no number reads 0
      {{"G1 X1 Y1", "G91", "G1 X2 Y-3"}, 1, 1, 3, -2},         // relative moves
      {{"G91", "G1 X2", "G1 Y2", "G90", "G1 X5"}, 2, 2, 5, 2},
      {{"G1 X10 Y10", "G92 X0 Y0", "G1 X1 Y2"}, 10, 10, 11, 12},  // a renamed frame
      {{"G1 X10 Y10", "G92 X0", "G91", "G1 X1"}, 10, 10, 11, 10},
      {{"G1 X1 Y1", "G92 Y6e16", "G92 Y0", "G1 Y1"}, 1, 1, 1, 2},  // renamed back exactly
  };
  for (const Case& c : cases) {
    const std::string what = c.lines.back();
    const CartesianLine line = lastOf(c.lines);
    ASSERT_EQ(line.motion, Motion::Straight) << what;
    EXPECT_FALSE(line.path.arc) << what;
    expectPoint(line.path.from, c.fromX, c.fromY, what);
    expectPoint(line.path.to, c.toX, c.toY, what);
    EXPECT_EQ(line.refusal, nullptr) << what;
  }
}

TEST(CartesianInputReading, LinesThatDoNotMoveTheHead) {
  for (std::string text : {"G1 E5 F300", "G1 Z2", "G10 X1 Y1", "M104 X5 Y5 G1 ", "G1X5Y5", "G28 X0 Y0",
                           "G1 ; X5 Y5", "G92 X1 Y2", "G1.5 X1", "G1;X1", "G0\r Y1", ""}) {
    EXPECT_EQ(lastOf({text}).motion, Motion::None) << text;
  }
  // Homing takes the head to 0 (the converter follows it there); renaming
  // leaves it where it is.
  CartesianMachine machine;
  const CartesianLine home = readAll(machine, {"G1 X3 Y4", "G28"});
  EXPECT_TRUE(home.homesXY);
  readAll(machine, {"G1 X3 Y4", "G92 E0", "G28 Z"});
  expectPoint({machine.firmware.machine[machine::X], machine.firmware.machine[machine::Y]}, 3, 4, "after G28 Z");
  EXPECT_FALSE(lastOf({"G28 Z0"}).homesXY);
  EXPECT_TRUE(lastOf({"G28 X0"}).homesXY);
  const CartesianLine after = lastOf({"G1 X3 Y4", "G28 X0 Y0", "G1 X1"});
  expectPoint(after.path.from, 0, 0, "from home");
  expectPoint(after.path.to, 1, 0, "from home");
}

TEST(CartesianInputReading, FilamentInEachExtruderMode) {
  struct Case {
    std::vector<std::string> lines;
    double filament;
  } cases[] = {
      {{"G1 X1 Y1 E2", "G1 X2 Y1 E3.5"}, 1.5},               // absolute: to the position
      {{"G1 E2", "G1 E-1 F2400"}, -3},                        // a retraction
      {{"G1 E7", "G92 E0", "G1 X1 Y0 E0.5"}, 0.5},            // G92 renames the position
      {{"G1 E7", "G92 E2.5", "G1 X1 Y0 E3"}, 0.5},
      {{"M83", "G1 E2", "G1 X1 Y0 E0.5"}, 0.5},               // relative: amounts
      {{"M83", "G1 X1 Y0 E-0.8"}, -0.8},
      {{"G91", "G1 E1", "G1 X1 E1"}, 1},                      // G91 makes E relative too
      {{"M83", "G90", "G1 E3", "G1 E4"}, 1},                  // and G90 absolute again
      {{"G91", "M82", "G1 E3", "G1 X1 E4"}, 1},               // M82: E alone absolute
      {{"M083", "G1 E3", "G1 E4"}, 4},
      {{"M83;relative", "G1 E3", "G1 E4"}, 4},
      {{"G1 X1 Y1 E2", "G1 X2 Y2"}, 0},                       // no E word: nothing fed
      {{"G1 E2", "M92 E400", "G1 E3"}, 1},                    // not a move: no extrusion
      {{"G1 X1 Y1 E2 ; E9"}, 2},
      {{"G1 X1 Y1 \fE2"}, 2},                                // a word trimmed of other blanks
      {{"G1 X1 Y1 F300E2"}, 0},                               // E run into F: not the converter's
      {{"G2 X2 Y0 I1 J0 E4"}, 4},
  };
  for (const Case& c : cases) {
    const CartesianLine line = lastOf(c.lines);
    EXPECT_DOUBLE_EQ(line.filament, c.filament) << c.lines.back();
  }
}

TEST(CartesianInputReading, ArcsFromCentreOffsetsAndRadius) {
  struct Case {
    std::vector<std::string> lines;
    double centreX, centreY, sweep;
  } cases[] = {
      {{"G1 X1 Y0", "G3 X0 Y1 I-1 J0"}, 0, 0, PI / 2},
      {{"G1 X1 Y0", "G2 X0 Y1 I-1 J0"}, 0, 0, -3 * PI / 2},
      {{"G1 X1 Y0", "G02 X1 Y0 I-1 J0"}, 0, 0, -2 * PI},             // full circle
      {{"G1 X1 Y0", "g3 i-1"}, 0, 0, 2 * PI},                         // missing X/Y: here
      {{"G1 X1 Y1", "G91", "G3 X-1 Y1 I-1"}, 0, 1, PI / 2},           // relative end, I/J from the start
      {{"G1 X0 Y0", "G2 X2 Y0 R2"}, 1, -std::sqrt(3.0), -PI / 3},     // R > 0: the short way
      {{"G1 X0 Y0", "G2 X2 Y0 R-2"}, 1, std::sqrt(3.0), -5 * PI / 3}, // R < 0: the long way
      {{"G1 X0 Y0", "G3 X2 Y0 R2"}, 1, std::sqrt(3.0), PI / 3},
      {{"G1 X0 Y0", "G3 X2 Y0 R0.5"}, 1, 0, PI},                      // chord too long: its middle
      {{"G1 X0 Y0", "G3 X2 Y0 I1 J0 R1"}, 1, 0, PI},                  // R wins over I/J
      {{"G1 X5 Y5", "G92 X0 Y0", "G3 X0 Y2 I0 J1"}, 5, 6, PI},        // in the machine's frame
  };
  for (const Case& c : cases) {
    const std::string what = c.lines.back();
    const CartesianLine line = lastOf(c.lines);
    ASSERT_TRUE(line.path.arc) << what;
    EXPECT_EQ(line.refusal, nullptr) << what;
    expectPoint(line.path.shape.centre, c.centreX, c.centreY, what);
    EXPECT_NEAR(line.path.shape.sweep, c.sweep, 1e-12) << what;
  }
  EXPECT_EQ(lastOf({"G2 X1 Y1 I1"}).motion, Motion::ClockwiseArc);
  EXPECT_EQ(lastOf({"G03 X1 Y1 I1"}).motion, Motion::CounterClockwiseArc);
}

TEST(CartesianInputReading, WhatTheToolMustRefuse) {
  struct Case {
    std::vector<std::string> lines;
    const char* refusal;
  } cases[] = {
      {{"G2 X1 Y1"}, "arc without a centre"},
      {{"G2 X1 Y1 I0 J0"}, "arc without a centre"},
      {{"G3 X1 Y1 R0"}, "arc with R 0"},
      {{"G1 X1 Y1", "G3 X1 Y1 R2"}, "R arc that ends where it starts"},
      {{"G2 X1 Y1 I1 P2"}, "arc with a P word"},
      {{"G18", "G2 X1 Y1 I1"}, "arc outside the XY plane"},
      {{"N10 G1 X1 Y1"}, "move with a line number or checksum"},
      {{"G1 X1 Y1*57"}, "move with a line number or checksum"},
      {{"G1X1Y1"}, "move with its words run together"},
      {{"g0x1"}, "move with its words run together"},
      {{"G1 X10Y10"}, "move with its words run together"},
      {{"G1 E1.5F300"}, "move with its words run together"},
      {{"G1 X1e5 Y0"}, "move with its words run together"},
      {{"G92 X0Y0"}, "rename with its words run together"},
      {{"G1 X100001 Y0"}, "move longer than 100000 units"},
      {{"G2 X0 Y0 I20000 J0"}, "move longer than 100000 units"},
      {{"G1 X10 Y0", "G3 X-10 Y0 I0.00000000000001 J0"}, "arc whose end is not on its circle"},
  };
  for (const Case& c : cases) {
    const CartesianLine line = lastOf(c.lines);
    ASSERT_NE(line.refusal, nullptr) << c.lines.back();
    EXPECT_STREQ(line.refusal, c.refusal) << c.lines.back();
  }
  EXPECT_NE(lastOf({"G18", "G19", "G2 X1 Y1 I1"}).refusal, nullptr);
  EXPECT_EQ(lastOf({"G18", "G17", "G2 X1 Y1 I1"}).refusal, nullptr);
  EXPECT_EQ(lastOf({"N10 M105*20"}).refusal, nullptr);  // not a move
  EXPECT_EQ(lastOf({"G1 X10 Y0", "G3 X-10.019 Y0 I-10 J0"}).refusal, nullptr);  // rounding
  EXPECT_EQ(lastOf({"G1 X10 Y10 ;X10Y10"}).refusal, nullptr);
  // A mode run into a parameter is refused (firmware runs G91): not followed.
  EXPECT_STREQ(lastOf({"G091G1"}).refusal, "move with its words run together");
  EXPECT_EQ(lastOf({"G091G1", "G1 X5 Y5", "G1 X6 Y5"}).path.from.x, 5);
}

TEST(CartesianInputReading, ZAndRenames) {
  EXPECT_DOUBLE_EQ(lastOf({"G1 Z1", "G1 X1 Z3"}).zChange, 2);
  EXPECT_DOUBLE_EQ(lastOf({"G1 Z1", "G91", "G1 X1 Z+0.5"}).zChange, 0.5);
  const CartesianLine rename = lastOf({"G1 X3 Y3", "G92 Y1 E0"});
  EXPECT_TRUE(rename.renamesXY);
  EXPECT_FALSE(lastOf({"G92 E0"}).renamesXY);
}

}  // namespace
}  // namespace physical
