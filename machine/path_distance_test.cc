#include "machine/path_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "machine/kinematics.h"

namespace machine {
namespace {

constexpr double PI = std::numbers::pi;

void expectNear(Point p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-12);
  EXPECT_NEAR(p.y, y, 1e-12);
}

TEST(PathDistance, StraightPieceLengthPointsAndNearest) {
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
  EXPECT_NEAR(distanceToSegment({2.5 - 0.8, 3 + 0.6}, {1, 1}, {4, 5}), 1, 1e-12);
  EXPECT_EQ(distanceToSegment({0, 3}, {0, 0}, {0, 0}), 3);
}

TEST(PathDistance, ArcsMeasureToTheirBlendedRadius) {
  const PathPiece arc = arcPiece({1, 0}, {0, 3}, {0, 0}, false);
  const Nearest on = nearestOnPiece(arc, pointAt(arc, 0.25), 1e-6, 0);
  EXPECT_LT(on.distance, 1e-12);
  EXPECT_NEAR(on.t, 0.25, 1e-12);
  // Outside the swept angle the nearest place is an end.
  EXPECT_NEAR(nearestOnPiece(arc, {0, -1}, 1e-6, 0).distance, std::sqrt(2.0), 1e-12);
  // The centre is as far as the smaller radius.
  EXPECT_NEAR(nearestOnPiece(arc, {0, 0}, 1e-6, 0).distance, 1, 1e-12);
}

TEST(PathDistance, SteepSpiralPointsAreFoundByTheirRadius) {
  // The radius grows ten-thousandfold while the angle hardly turns: a point's
  // direction from the centre then says little about where on the arc it is.
  const PathPiece spiral = arcPiece({1, 0}, {1e4, 1e-3}, {0, 0}, false);
  const Point on = pointAt(spiral, 0.3);
  const Nearest nearest = nearestOnPiece(spiral, {on.x, on.y + 1e-9}, 1e-6, 0);
  EXPECT_LT(nearest.distance, 1e-6);
  EXPECT_NEAR(nearest.t, 0.3, 1e-9);
}

TEST(PathDistance, FullCircleFollowsPointsInOrder) {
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

TEST(PathDistance, PolarSegmentsAreTheirSpiralNotTheirChord) {
  // A half turn at radius 10: the head runs round the circle, not across.
  const Nearest centre = nearestOnPolarSegment({10, 0}, {10, 180}, {0, 0}, 1e-6);
  EXPECT_NEAR(centre.distance, 10, 1e-5);
  const Nearest top = nearestOnPolarSegment({10, 0}, {10, 180}, {0, 11}, 1e-6);
  EXPECT_NEAR(top.distance, 1, 1e-5);
  EXPECT_NEAR(top.t, 0.5, 1e-3);
  // Straight out along one angle: the segment is straight.
  const Nearest beside = nearestOnPolarSegment({1, 90}, {5, 90}, {1, 3}, 1e-9);
  EXPECT_NEAR(beside.distance, 1, 1e-9);
  EXPECT_NEAR(beside.t, 0.5, 1e-9);
}

}  // namespace
}  // namespace machine
