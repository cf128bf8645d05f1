/*
 * Checks where the head is over the bed and how closely its path is traced, on polar and Cartesian
 * axes. Most motions are built by hand with `straight`; traceHeadPath turns them into points, and
 * strayOf measures how far the true curve, given as a function of t, gets from the polyline
 * through them. The last test reads G-code through a Firmware instead, to get a motion whose
 * coordinates were renamed on the way.
 */
#include "machine/kinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "machine/path_distance.h"

namespace machine {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double ACCURACY = 0.005;

Motion straight(double x0, double y0, double x1, double y1) {
  Motion m;
  m.from = {x0, y0, 0, 0};
  m.to = {x1, y1, 0, 0};
  return m;
}

// `start` is passed apart from `points` because traceHeadPath leaves the motion's start out.
// Without any points the result is INFINITY, so an empty trace fails the bound.
double distanceToPolyline(Point p, Point start, const std::vector<Point>& points) {
  double best = INFINITY;
  Point from = start;
  for (Point to : points) {
    best = std::min(best, distanceToSegment(p, from, to));
    from = to;
  }
  return best;
}

// The largest distance of the real curve (sampled densely) from the traced
// polyline.
double strayOf(const Motion& m, Kinematics k, const std::function<Point(double)>& curve) {
  std::vector<Point> points;
  traceHeadPath(m, k, ACCURACY, points);
  Point start = headPointAt(m, k, 0);
  double worst = 0;
  for (int i = 0; i <= 20000; ++i) worst = std::max(worst, distanceToPolyline(curve(i / 20000.0), start, points));
  return worst;
}

TEST(Kinematics, PolarAxesAreRadiusAndDegrees) {
  struct Case {
    double radius, angle, x, y;
  } cases[] = {
      {10, 0, 10, 0}, {10, 90, 0, 10}, {10, -90, 0, -10}, {2, 180, -2, 0},
      {2, 30, std::sqrt(3.0), 1}, {2, -30, std::sqrt(3.0), -1},
      {10, 360 * 2777 + 45, 10 * std::cos(PI / 4), 10 * std::sin(PI / 4)},  // many turns on
      {-3, 0, -3, 0},  // a radius below 0 is the other side of the centre
      {0, 123, 0, 0},
  };
  for (const Case& c : cases) {
    // 999765 degrees are about 17449 radians, where doubles lie about 4e-12 apart; taking the
    // whole turns off in degrees first keeps the tolerance of 1e-12 within reach.
    Point p = headPoint(Kinematics::Polar, c.radius, c.angle);
    EXPECT_NEAR(p.x, c.x, 1e-12) << c.radius << " " << c.angle;
    EXPECT_NEAR(p.y, c.y, 1e-12) << c.radius << " " << c.angle;
  }
  Point q = headPoint(Kinematics::Cartesian, 3, 4);
  EXPECT_EQ(q.x, 3);
  EXPECT_EQ(q.y, 4);
}

TEST(Kinematics, PolarMotionsAreTracedAsTheCurveTheHeadFollows) {
  struct Case {
    const char* what;
    Motion motion;
  } cases[] = {
      {"a short segment far out", straight(30, 10, 30.1, 11)},
      {"a half turn at radius 1", straight(1, 0, 1, 180)},
      {"a spiral out over two turns", straight(0, 0, 10, 720)},
      {"across the centre, the radius changing sign", straight(1, 30, -1, 30)},
      {"passing near the centre, turning fast", straight(0.3, 160, 0.3, 20)},
      {"a long one", straight(150, 0, 149, 40)},
  };
  for (const Case& c : cases) {
    const Motion& m = c.motion;
    auto curve = [&](double t) {
      return headPoint(Kinematics::Polar, m.from[X] + t * (m.to[X] - m.from[X]), m.from[Y] + t * (m.to[Y] - m.from[Y]));
    };
    // The factor leaves room for rounding. The half turn at radius 1 bends by π² ≈ 9.87, and
    // sqrt(9.87 / 0.04) ≈ 15.7 makes 16 pieces.
    EXPECT_LE(strayOf(m, Kinematics::Polar, curve), ACCURACY * 1.0001) << c.what;
    std::vector<Point> points;
    traceHeadPath(m, Kinematics::Polar, ACCURACY, points);
    Point end = headPoint(Kinematics::Polar, m.to[X], m.to[Y]);
    // Compared exactly, as the last point is computed from motion.to itself and not by stepping t.
    EXPECT_EQ(points.back().x, end.x) << c.what;
    EXPECT_EQ(points.back().y, end.y) << c.what;
  }
}

TEST(Kinematics, RadialAndCartesianMotionsAreOnePiece) {
  std::vector<Point> points;
  // Without a turn the bend is 0, for which piecesFor gives 1.
  traceHeadPath(straight(5, 30, 50, 30), Kinematics::Polar, ACCURACY, points);
  EXPECT_EQ(points.size(), 1u);
  // traceHeadPath appends, so the earlier point would be counted too.
  points.clear();
  traceHeadPath(straight(0, 0, 50, 30), Kinematics::Cartesian, ACCURACY, points);
  EXPECT_EQ(points.size(), 1u);
}

TEST(Kinematics, CartesianArcsStayOnTheirCircle) {
  Motion m = straight(10, 0, 10, 0);
  m.arc = true;
  // The motion's start and end coincide; it is the sweep of 2π that makes it a full circle.
  m.plan = {{0, 0}, 10, 0, 2 * PI};
  auto curve = [&](double t) { return Point{10 * std::cos(t * 2 * PI), 10 * std::sin(t * 2 * PI)}; };
  EXPECT_LE(strayOf(m, Kinematics::Cartesian, curve), ACCURACY * 1.0001);
}

TEST(Kinematics, TheHeadIsWhereTheMachineIsNotWhereItsCoordinatesSay) {
  Firmware firmware;
  GcodeLine line;
  Motion motion;
  // Only the last line's motion is kept, but the earlier lines act on it through `firmware`:
  // without the G92 the head would end at (-2, 0).
  for (const char* text : {"G1 X2 Y0", "G92 Y90", "G1 Y180"}) {
    ASSERT_TRUE(readGcodeLine(text, line));
    motion = applyGcodeLine(firmware, line).motion;
  }
  // Renamed a quarter turn on, Y180 is a quarter turn from the start.
  const Point p = headPointAt(motion, Kinematics::Polar, 1);
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 2, 1e-12);
}

}  // namespace
}  // namespace machine
