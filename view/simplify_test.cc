/*
 * Runs whole lines through the simplifier in the order it needs, startLine, addPoint for each
 * further point, then endLine, and checks the result from both sides: no input point may lie
 * farther from the drawn line than the tolerance, and smooth or straight lines must lose most of
 * their points.
 */
#include "view/simplify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "view/path_grid.h"

namespace view {
namespace {

std::vector<Point> simplified(const std::vector<Point>& line, double tolerance) {
  Simplifier s;
  s.tolerance = tolerance;
  std::vector<Point> out;
  startLine(s, line.front(), out);
  for (std::size_t i = 1; i < line.size(); ++i) addPoint(s, line[i], out);
  endLine(s, out);
  return out;
}

double distanceToPolyline(Point p, const std::vector<Point>& line) {
  double best = INFINITY;
  // Needs two points at least; with fewer the result stays infinite and the check fails.
  for (std::size_t i = 1; i < line.size(); ++i) best = std::min(best, distanceToSegment(p, {line[i - 1], line[i]}));
  return best;
}

TEST(Simplify, EveryPointStaysWithinTheTolerance) {
  std::mt19937 random(7);
  std::normal_distribution<double> jitter(0, 0.01);
  std::vector<Point> circle, spiral, noisy;
  for (int i = 0; i <= 2000; ++i) {
    double a = i * 2 * 3.141592653589793 / 2000;
    circle.push_back({30 * std::cos(a), 30 * std::sin(a)});
    spiral.push_back({i * 0.001 * std::cos(5 * a), i * 0.001 * std::sin(5 * a)});
    noisy.push_back({i * 0.05 + jitter(random), jitter(random)});
  }
  for (const std::vector<Point>* l : {&circle, &spiral, &noisy}) {
    const std::vector<Point>& line = *l;
    std::vector<Point> out = simplified(line, 0.01);
    // The noise is as large as the tolerance, so no saving is asked of this line.
    if (l != &noisy) {
      EXPECT_LT(out.size(), line.size() / 4);
    }
    EXPECT_EQ(out.front().x, line.front().x);
    EXPECT_EQ(out.back().x, line.back().x);
    for (Point p : line) EXPECT_LE(distanceToPolyline(p, out), 0.01 + 1e-12);
  }
}

TEST(Simplify, AStraightLineKeepsFewPoints) {
  std::vector<Point> line;
  // Points 32, 64 and so on to 3168 are kept, 99 in all; with both ends that makes 101, under the
  // limit of 102.
  for (int i = 0; i <= 3200; ++i) line.push_back({i * 0.5, 2.0});
  // One point kept per 32 pending at most, so the work per point stays small.
  EXPECT_LE(simplified(line, 0.01).size(), 3200u / 32 + 2);
}

TEST(Simplify, ShortLines) {
  EXPECT_EQ(simplified({{1, 1}}, 0.01).size(), 1u);
  EXPECT_EQ(simplified({{1, 1}, {2, 2}}, 0.01).size(), 2u);
}

}  // namespace
}  // namespace view
