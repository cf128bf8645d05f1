// The converted file read as the polar printer runs it: the points the head
// passes over the bed, worked out here from x = r·cos θ, y = r·sin θ.
#include "view/gcode_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "view/head_path.h"
#include "view/path_grid.h"

namespace view {

using words::LineReader;
using words::readFromMemory;

namespace {

constexpr double PI = 3.141592653589793;

struct Drawn {
  Step step;
  Point start;
  std::vector<Point> points;  // after `start`, the last at the motion's end
};

struct Read {
  std::vector<Drawn> steps;
  double filament = 0, filamentWithFlow = 0;
  std::uint64_t motionLines = 0;
};

Read readPolar(const std::string& text) {
  LineReader lines(readFromMemory(text));
  GcodeReader reader(lines);
  Read read;
  Step step;
  while (nextStep(reader, step)) {
    Drawn d{step, headPoint(Kinematics::Polar, step.motion.from[X], step.motion.from[Y]), {}};
    if (step.kind != Step::Frame) traceMotion(step.motion, Kinematics::Polar, d.points);
    read.steps.push_back(d);
  }
  read.filament = reader.filament;
  read.filamentWithFlow = reader.filamentWithFlow;
  read.motionLines = reader.motionLines;
  return read;
}

Point polar(double radius, double degrees) {
  return {radius * std::cos(degrees * PI / 180), radius * std::sin(degrees * PI / 180)};
}

void expectNear(Point p, Point q, double tolerance, const std::string& what) {
  EXPECT_NEAR(p.x, q.x, tolerance) << what;
  EXPECT_NEAR(p.y, q.y, tolerance) << what;
}

// How close the drawn polyline of a step comes to `p`.
double gapTo(const Drawn& d, Point p) {
  double best = INFINITY;
  Point from = d.start;
  for (Point to : d.points) {
    best = std::min(best, distanceToSegment(p, {from, to}));
    from = to;
  }
  return best;
}

double radiusOf(Point p) { return std::sqrt(p.x * p.x + p.y * p.y); }

TEST(PolarReading, ACentredSquareCutIntoSegments) {
  // The square from (10,-10) round to (10,-10), each side in 40 segments,
  // written as radius and continuous angle.
  std::string text = "G1 Z0.2\n";
  double corners[5][2] = {{10, -10}, {10, 10}, {-10, 10}, {-10, -10}, {10, -10}};
  double lastAngle = 0;
  bool first = true;
  for (int side = 0; side < 4; ++side)
    for (int i = first ? 0 : 1; i <= 40; ++i, first = false) {
      double t = i / 40.0;
      double x = corners[side][0] + t * (corners[side + 1][0] - corners[side][0]);
      double y = corners[side][1] + t * (corners[side + 1][1] - corners[side][1]);
      double angle = std::atan2(y, x) * 180 / PI;
      while (angle < lastAngle - 180) angle += 360;
      lastAngle = angle;
      char line[128];
      std::snprintf(line, sizeof line, "G1 X%.10f Y%.10f E%.5f\n", std::sqrt(x * x + y * y), angle,
                    side * 1.0 + t);
      text += line;
    }
  Read read = readPolar(text);
  ASSERT_EQ(read.steps.size(), 161u);
  EXPECT_EQ(read.steps[0].step.kind, Step::Travel);  // from the centre to the first corner
  expectNear(read.steps[0].points.back(), {10, -10}, 1e-9, "first corner");
  for (int side = 1; side <= 4; ++side)
    expectNear(read.steps[side * 40].points.back(), {corners[side][0], corners[side][1]}, 1e-8, "corner");
  // Every point the head passes lies on the square, within the drawing's
  // accuracy: the segments are short enough for the arcs between their ends
  // to keep close to the sides.
  for (std::size_t i = 1; i < read.steps.size(); ++i) {
    EXPECT_EQ(read.steps[i].step.kind, Step::Extrusion);
    for (Point p : read.steps[i].points) {
      double offSide = std::min(std::abs(std::abs(p.x) - 10), std::abs(std::abs(p.y) - 10));
      EXPECT_LT(offSide, 0.02) << "line " << read.steps[i].step.line << " at " << p.x << "," << p.y;
      EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), 10 + 1e-9);
    }
  }
  EXPECT_NEAR(read.filament, 4, 1e-9);
}

TEST(PolarReading, StraightInRadiusAndAngleIsAnArcOnTheBed) {
  // Two corners of the square joined by one motion: the head follows the
  // circle through them, not the side.
  Read read = readPolar("G1 X14.1421356237 Y45\nG1 X14.1421356237 Y135 E1\n");
  const Drawn& side = read.steps[1];
  expectNear(side.start, {10, 10}, 1e-9, "start");
  expectNear(side.points.back(), {-10, 10}, 1e-9, "end");
  EXPECT_LE(gapTo(side, {0, 14.1421356237}), DRAWING_ACCURACY);  // the middle bulges out
  EXPECT_GT(gapTo(side, {0, 10}), 4);
  for (Point p : side.points) EXPECT_NEAR(radiusOf(p), 14.1421356237, 1e-9);
}

TEST(PolarReading, AClockwisePassThroughAngleZero) {
  // Falling angle: the head turns clockwise through 0, on the short way.
  for (std::string text : {"G1 X10 Y10\nG1 X10 Y-10 E1\n",
                           // as the converter writes it: the angle renamed a turn up first
                           "G1 X10 Y10\nG92 Y370\nG1 X10 Y350 E1\n"}) {
    Read read = readPolar(text);
    const Drawn& pass = read.steps.back();
    ASSERT_EQ(pass.step.kind, Step::Extrusion) << text;
    expectNear(pass.start, polar(10, 10), 1e-9, text);
    expectNear(pass.points.back(), polar(10, -10), 1e-9, text);
    EXPECT_LE(gapTo(pass, {10, 0}), DRAWING_ACCURACY) << text;
    double lastY = pass.start.y;
    for (Point p : pass.points) {
      EXPECT_LT(p.y, lastY) << text;  // clockwise all the way, never the long way round
      EXPECT_GT(p.x, 9.8) << text;
      lastY = p.y;
    }
  }
}

TEST(PolarReading, ARebaseLineKeepsTheHeadWhereItIs) {
  Read read = readPolar("G1 X10 Y1000090\nG92 Y10\nG1 X10 Y20 E1\n");
  ASSERT_EQ(read.steps.size(), 3u);
  EXPECT_EQ(read.steps[1].step.kind, Step::Frame);
  EXPECT_EQ(read.steps[1].step.line, 2u);
  expectNear(read.steps[0].points.back(), polar(10, 10), 1e-6, "before the rename");
  const Drawn& after = read.steps[2];
  expectNear(after.start, polar(10, 10), 1e-12, "after the rename");
  expectNear(after.points.back(), polar(10, 20), 1e-12, "end");
  EXPECT_LE(gapTo(after, polar(10, 15)), DRAWING_ACCURACY);
}

TEST(PolarReading, TravelAndExtrusion) {
  Read read = readPolar(
      "G0 X10 Y90\n"           // travel from the centre
      "G1 X10 Y180 E1\n"       // extrusion
      "G1 X10 Y270 E0.5\n"     // retracting while moving: no plastic laid
      "G1 E1.5\n"              // prime, no motion
      "G1 X20 Y270 F1200\n");  // travel outward, straight on the bed
  ASSERT_EQ(read.steps.size(), 4u);
  Step::Kind kinds[] = {Step::Travel, Step::Extrusion, Step::Travel, Step::Travel};
  std::uint64_t lines[] = {1, 2, 3, 5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(read.steps[i].step.kind, kinds[i]) << i;
    EXPECT_EQ(read.steps[i].step.line, lines[i]) << i;
  }
  expectNear(read.steps[0].start, {0, 0}, 0, "from the centre");
  expectNear(read.steps[0].points.back(), {0, 10}, 1e-12, "travel end");
  EXPECT_LE(gapTo(read.steps[1], polar(10, 135)), DRAWING_ACCURACY);
  for (Point p : read.steps[1].points) EXPECT_NEAR(radiusOf(p), 10, 1e-9);
  EXPECT_EQ(read.steps[3].points.size(), 1u);
  expectNear(read.steps[3].points.back(), {0, -20}, 1e-12, "radial travel");
  EXPECT_NEAR(read.filament, 1.5, 1e-12);
  EXPECT_EQ(read.motionLines, 4u);
}

TEST(PolarReading, RelativeModesAndFactors) {
  Read read = readPolar(
      "G1 X10 Y0\n"
      "M221 S60\nM220 S200\n"
      "G91\n"
      "G1 X5 Y90 E1\n"   // radius +5, angle +90
      "M83\nG90\n"       // G90 after M83: E absolute again
      "G1 X15 Y180 E3\n");
  const Drawn& relative = read.steps[1];
  expectNear(relative.start, {10, 0}, 0, "start");
  expectNear(relative.points.back(), {0, 15}, 1e-12, "end");
  // A spiral: the radius grows with the angle, 5 over 90 degrees.
  for (Point p : relative.points) {
    double degrees = std::atan2(p.y, p.x) * 180 / PI;
    EXPECT_NEAR(radiusOf(p), 10 + 5 * degrees / 90, 1e-9);
  }
  EXPECT_LE(gapTo(relative, polar(12.5, 45)), DRAWING_ACCURACY);
  EXPECT_EQ(relative.step.speedFactor, 200);
  EXPECT_EQ(relative.step.flowFactor, 60);
  EXPECT_NEAR(read.filament, 3, 1e-12);
  EXPECT_NEAR(read.filamentWithFlow, 1.8, 1e-12);
}

}  // namespace
}  // namespace view

namespace view {

// The header's options line, and the segments whose feed turns the bed at
// its --max-turn-rate: lowered for it (within half a per cent), where the
// others turn it slower and a file without the option has none.
TEST(PolarReading, TheOptionsLineAndTheFeedsLoweredForTheTurntable) {
  const CommentMeaning meaning = meaningOf(" converted with --exact --tolerance 0.01 --bed-radius 140.5 --max-turn-rate 500");
  EXPECT_TRUE(meaning.convertedWith && meaning.exact);
  EXPECT_EQ(meaning.givenBedRadius, 140.5);
  EXPECT_EQ(meaning.maxTurnRate, 500);
  EXPECT_FALSE(meaningOf(" converted with --bed-radius 90").exact);
  const std::string moves =
      "G0 X10 Y0 F6000\n"
      "G1 X10 Y10 E1 F30000\n"     // 500 degrees/s
      "G1 X10 Y20 E2 F29880\n"     // 498: the one in force, kept
      "G1 X10 Y30 E3 F29000\n"     // 483: below the limit of its own
      "G1 X13 Y34 E4 F30000\n";    // 400 of its 500 units/s
  const bool expected[] = {false, true, true, false, false};
  for (const bool withLimit : {true, false}) {
    Read read = readPolar((withLimit ? "; converted with --exact --max-turn-rate 500\n" : "") + moves);
    ASSERT_EQ(read.steps.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(read.steps[i].step.turnLowered, withLimit && expected[i]) << i;
  }
}

}  // namespace view
