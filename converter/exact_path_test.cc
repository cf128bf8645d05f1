#include "converter/exact_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace converter;

constexpr double DEGREES = 57.29577951308232;

double radiusOf(Point p) { return std::sqrt(p.x * p.x + p.y * p.y); }
double angleOf(Point p) { return std::atan2(p.y, p.x) * DEGREES; }

double shortTurn(double from, double to) {
  double turn = to - from;
  if (turn > 180) turn -= 360;
  if (turn <= -180) turn += 360;
  return turn;
}

// The head's point a share s along the polar step from a to b.
Point headAt(Point a, Point b, double s) {
  const double r = radiusOf(a) + s * (radiusOf(b) - radiusOf(a));
  const double angle = (angleOf(a) + s * shortTurn(angleOf(a), angleOf(b))) / DEGREES;
  return {r * std::cos(angle), r * std::sin(angle)};
}

double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = std::fmax(0, std::fmin(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy)));
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

PolarStep stepOf(Point a, Point b) { return {radiusOf(a), radiusOf(b), shortTurn(angleOf(a), angleOf(b)), 0}; }

// The largest distance, over many samples, of the head from the line a–b.
double sampledBow(Point a, Point b) {
  double bow = 0;
  for (int k = 1; k < 1000; ++k) bow = std::fmax(bow, distanceToSegment(headAt(a, b, k / 1000.0), a, b));
  return bow;
}

std::vector<ExactPoint> cut(const MovePath& path, double angle = 0, double rise = 0, double tolerance = 0.01) {
  ExactCut cut(path, angle, rise, tolerance);
  std::vector<ExactPoint> points;
  for (ExactPoint p; cut.next(p);) points.push_back(p);
  return points;
}

MovePath line(Point from, Point to) { return {false, from, to, {}}; }

}  // namespace

TEST(ExactPath, TheBowBoundHoldsAndIsTightAcrossTheRadius) {
  struct Case {
    Point a, b;
    double tightness;  // the bound over the sampled bow, at most
  } cases[] = {
      {{150, -1}, {150, 1}, 1.01},  // across the radius, far out
      {{10, 0}, {0, 10}, 1.6},      // a quarter turn at radius 7 to 10
      {{5, 0.1}, {50, 1}, 1e9},     // almost radial: both tiny
      {{0.3, 0.02}, {0.05, -0.01}, 2},  // near the centre
  };
  for (const Case& c : cases) {
    const double bound = bowFromLine(stepOf(c.a, c.b));
    const double sampled = sampledBow(c.a, c.b);
    EXPECT_GE(bound + 1e-12, sampled) << c.a.x << "," << c.a.y;
    EXPECT_LE(bound, sampled * c.tightness + 1e-12) << c.a.x << "," << c.a.y;
  }
}

TEST(ExactPath, TheArcBoundHolds) {
  Arc arc;
  // About the centre itself the head runs on the arc; about another centre
  // it strays.
  for (const auto& [centre, start, end] : {std::tuple{Point{0, 0}, Point{5, 0}, Point{0, 5}},
                                           std::tuple{Point{3, 0}, Point{4, 0}, Point{3, 1}},
                                           std::tuple{Point{30, 30}, Point{30.5, 30}, Point{29.5, 30}}}) {
    ASSERT_TRUE(arcFromCentreOffset(start, end, centre.x - start.x, centre.y - start.y, false, arc));
    const PolarStep step = stepOf(start, end);
    const double bound = bowFromArc(step, angleOf(start), arc, 0, 1);
    double sampled = 0;
    for (int k = 1; k < 1000; ++k) {
      const Point head = headAt(start, end, k / 1000.0);
      sampled = std::fmax(sampled, std::fabs(std::hypot(head.x - centre.x, head.y - centre.y) - arc.startRadius));
    }
    EXPECT_GE(bound + 1e-12, sampled) << centre.x;
    if (centre.x == 0) {
      EXPECT_LT(bound, 1e-9);
    } else {
      EXPECT_LT(bound, 4 * sampled);  // whole pieces, far longer than a segment
    }
  }
}

TEST(ExactPath, SegmentsFollowTheLineAtAFeedForTheHeadsSpeed) {
  // Radial: one segment at the slicer's feed.
  std::vector<ExactPoint> radial = cut(line({10, 10}, {100, 100}));
  ASSERT_EQ(radial.size(), 1u);
  EXPECT_DOUBLE_EQ(radial[0].feedFactor, 1);
  // Across the radius at 150: segments of about sqrt(8 · 150 · 0.01) = 3.5,
  // each at the feed that turns degrees into millimetres there.
  std::vector<ExactPoint> across = cut(line({150, -10}, {150, 10}));
  EXPECT_GE(across.size(), 6u);
  EXPECT_LE(across.size(), 9u);
  Point last = {150, -10};
  for (const ExactPoint& p : across) {
    EXPECT_NEAR(p.feedFactor * p.radius / DEGREES, 1, 0.02);
    const double a = p.angle / DEGREES;
    const Point end = {p.radius * std::cos(a), p.radius * std::sin(a)};
    EXPECT_NEAR(end.x, 150, 1e-9);
    EXPECT_LE(sampledBow(last, end), 0.01);
    last = end;
  }
  EXPECT_EQ(across.back().t, 1);
}

TEST(ExactPath, ThroughTheCentreTheBedTurnsInPlace) {
  std::vector<ExactPoint> through = cut(line({-20, 0}, {20, 0}), 180);
  ASSERT_EQ(through.size(), 3u);
  EXPECT_EQ(through[0].radius, 0);  // in along 180 degrees
  EXPECT_EQ(through[0].angle, 180);
  EXPECT_EQ(through[0].t, 0.5);
  EXPECT_TRUE(through[1].turn);  // half a turn where the head stands
  EXPECT_EQ(through[1].radius, 0);
  EXPECT_EQ(through[1].angle, 0);
  EXPECT_EQ(through[1].t, 0.5);
  EXPECT_EQ(through[2].radius, 20);  // and out
  EXPECT_FALSE(through[2].turn);
  // Out from the closest approach in one step, though the step falls a
  // rounding of t short of the end: no sliver to the same point after it.
  std::vector<ExactPoint> rounded = cut(line({0, 0.39999999999999991}, {0, -0.60000000000000009}), 90);
  ASSERT_EQ(rounded.size(), 3u);
  EXPECT_EQ(rounded[2].t, 1);
  // From the centre, the bed first turns to the move's direction.
  std::vector<ExactPoint> out = cut(line({0, 0}, {0, 5}), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].turn);
  EXPECT_EQ(out[0].angle, 90);
  EXPECT_EQ(out[1].radius, 5);
}

TEST(ExactPath, AMovePassingNearTheCentreHasAPointAtItsClosestApproach) {
  for (const double miss : {0.005, 0.02}) {
    bool closest = false;
    for (const ExactPoint& p : cut(line({-2, miss}, {2, miss}))) closest = closest || p.t == 0.5;
    EXPECT_EQ(closest, miss <= 0.01) << miss;
  }
  // Ending inside the centre zone, the end is written at the centre: the
  // closest approach, there too, is not written again.
  std::vector<ExactPoint> in = cut(line({-4, 0}, {0.0001, 0}), 180);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].radius, 0);
  EXPECT_EQ(in[0].t, 1);
}

TEST(ExactPath, ArcsGetTheSegmentsThatKeepTheHeadNearThem) {
  Arc arc;
  // About the machine's centre the head runs on the arc whatever the count.
  ASSERT_TRUE(arcFromCentreOffset({5, 0}, {0, 5}, -5, 0, false, arc));
  EXPECT_EQ(arcSegmentsWithin(arc, {5, 0}, 0, {0, 5}, 23, 0.01), 23);
  // A small arc far out: its chords alone bow by more.
  ASSERT_TRUE(arcFromCentreOffset({30.5, 30}, {29.5, 30}, -0.5, 0, false, arc));
  const int n = arcSegmentsWithin(arc, {30.5, 30}, 44.5, {29.5, 30}, 4, 0.01);
  EXPECT_GT(n, 4);
  EXPECT_LE(0.5 * (1 - std::cos(3.14159265358979 / n / 2)), 0.01);
}
