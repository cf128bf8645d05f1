#include "tests/physical/path_piece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace physical {
namespace {

constexpr double PI = std::numbers::pi;

void expectNear(Point p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-12);
  EXPECT_NEAR(p.y, y, 1e-12);
}

TEST(PathPiece, StraightPieceLengthPointsAndNearest) {
  const PathPiece piece = straightPiece({1, 1}, {4, 5});
  EXPECT_DOUBLE_EQ(lengthOf(piece), 5);
  expectNear(pointAt(piece, 0.5), 2.5, 3);
  Nearest beside = nearestOnPiece(piece, {2.5 - 0.8, 3 + 0.6}, 1e-6, 0);  // 1 off, square to it
  EXPECT_NEAR(beside.distance, 1, 1e-12);
  EXPECT_NEAR(beside.t, 0.5, 1e-12);
  Nearest beyond = nearestOnPiece(piece, {7, 9}, 1e-6, 0);  // past the end: measured to the end
  EXPECT_NEAR(beyond.distance, 5, 1e-12);
  EXPECT_EQ(beyond.t, 1);
  EXPECT_EQ(nearestOnPiece(straightPiece({2, 2}, {2, 2}), {2, 3}, 1e-6, 0).distance, 1);
}

TEST(PathPiece, ArcSweepsTheWayItsDirectionSays) {
  struct Case {
    Point from, to;
    bool clockwise;
    double sweep;
  } cases[] = {
      {{1, 0}, {0, 1}, false, PI / 2},    // quarter, counter-clockwise
      {{1, 0}, {0, 1}, true, -3 * PI / 2},  // the same ends the long way round
      {{0, 1}, {1, 0}, true, -PI / 2},
      {{1, 0}, {1, 0}, false, 2 * PI},    // ends where it starts: a full circle
      {{1, 0}, {1, 0}, true, -2 * PI},
      {{1, 0}, {-1, 0}, false, PI},
      {{1, 0}, {2, 0}, false, 0},         // same direction, further out
      {{1, 0}, {2, 0}, true, -2 * PI},
  };
  for (const Case& c : cases) {
    const PathPiece arc = arcPiece(c.from, c.to, {0, 0}, c.clockwise);
    EXPECT_NEAR(arc.sweep, c.sweep, 1e-15) << c.from.x << "," << c.from.y << " cw " << c.clockwise;
    expectNear(pointAt(arc, 0), c.from.x, c.from.y);
    expectNear(pointAt(arc, 1), c.to.x, c.to.y);
  }
}

TEST(PathPiece, ArcRadiusBlendsFromStartToEnd) {
  const PathPiece arc = arcPiece({1, 0}, {0, 3}, {0, 0}, false);
  expectNear(pointAt(arc, 0.5), 2 * std::cos(PI / 4), 2 * std::sin(PI / 4));
  EXPECT_DOUBLE_EQ(lengthOf(arc), PI / 2 * 2);  // the sweep times the mean radius
  const Nearest on = nearestOnPiece(arc, pointAt(arc, 0.25), 1e-6, 0);
  EXPECT_LT(on.distance, 1e-12);
  EXPECT_NEAR(on.t, 0.25, 1e-12);
  // Outside the swept angle the nearest place is an end.
  EXPECT_NEAR(nearestOnPiece(arc, {0, -1}, 1e-6, 0).distance, std::sqrt(2.0), 1e-12);
  // The centre is as far as the smaller radius.
  EXPECT_NEAR(nearestOnPiece(arc, {0, 0}, 1e-6, 0).distance, 1, 1e-12);
}

TEST(PathPiece, SteepSpiralPointsAreFoundByTheirRadius) {
  // The radius grows ten-thousandfold while the angle hardly turns: a point's
  // direction from the centre then says little about where on the arc it is.
  const PathPiece spiral = arcPiece({1, 0}, {1e4, 1e-3}, {0, 0}, false);
  const Point on = pointAt(spiral, 0.3);
  const Nearest nearest = nearestOnPiece(spiral, {on.x, on.y + 1e-9}, 1e-6, 0);
  EXPECT_LT(nearest.distance, 1e-6);
  EXPECT_NEAR(nearest.t, 0.3, 1e-9);
}

TEST(PathPiece, FullCircleFollowsPointsInOrder) {
  const PathPiece circle = arcPiece({2, 0}, {2, 0}, {1, 0}, true);
  EXPECT_DOUBLE_EQ(lengthOf(circle), 2 * PI);
  // The start point is both t = 0 and t = 1: which one depends on how far
  // along the circle the points have come.
  EXPECT_EQ(nearestOnPiece(circle, {2, 0}, 1e-6, 0).t, 0);
  EXPECT_EQ(nearestOnPiece(circle, {2, 0}, 1e-6, 0.9).t, 1);
  // Clockwise: a quarter on is straight below the centre.
  EXPECT_NEAR(nearestOnPiece(circle, {1, -1}, 1e-6, 0).t, 0.25, 1e-12);
  // Before `notBefore` is all there is: the caller sees the point go back.
  EXPECT_NEAR(nearestOnPiece(circle, {1, -1}, 1e-6, 0.5).t, 0.25, 1e-12);
}

}  // namespace
}  // namespace physical
