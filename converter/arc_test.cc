/*
 * Works the arc geometry through on cases small enough to check by hand. An Arc is filled by the
 * centre-offset or the radius function, whose result is asserted first, and its centre, signed
 * sweep, length and points are then compared.
 */
#include "converter/arc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace converter {

namespace {

constexpr double PI = 3.141592653589793;

void expectNear(Point p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-12);
  EXPECT_NEAR(p.y, y, 1e-12);
}

}  // namespace

TEST(Arc, QuarterTurnsEachWayAboutTheCentreOffset) {
  Arc arc;
  ASSERT_TRUE(arcFromCentreOffset({4, 0}, {3, 1}, -1, 0, false, arc));
  expectNear(arc.centre, 3, 0);
  EXPECT_NEAR(arc.sweep, PI / 2, 1e-15);
  EXPECT_NEAR(arc.length(), PI / 2, 1e-15);
  expectNear(arc.at(0.5), 3 + std::sqrt(0.5), std::sqrt(0.5));
  // The same end the other way round: three quarters.
  ASSERT_TRUE(arcFromCentreOffset({4, 0}, {3, 1}, -1, 0, true, arc));
  // A quarter turn less a whole one: PI/2 - 2 PI. A third of that is -PI/2, straight below the
  // centre.
  EXPECT_NEAR(arc.sweep, -3 * PI / 2, 1e-15);
  expectNear(arc.at(1.0 / 3), 3, -1);
}

TEST(Arc, EndAtTheStartIsAWholeTurn) {
  Arc arc;
  ASSERT_TRUE(arcFromCentreOffset({4, 0}, {4, 0}, -1, 0, true, arc));
  EXPECT_NEAR(arc.sweep, -2 * PI, 1e-15);
  expectNear(arc.at(0.25), 3, -1);
  // The sweep of 0 becomes a whole turn only through the check that end equals start; clockwise
  // has already subtracted one.
  ASSERT_TRUE(arcFromCentreOffset({4, 0}, {4, 0}, -1, 0, false, arc));
  EXPECT_NEAR(arc.sweep, 2 * PI, 1e-15);
}

TEST(Arc, RadiusPicksTheShorterOrTheLongerWay) {
  Arc arc;
  // Chord sqrt(2) and radius 1 give h = sqrt(0.5), which puts the centre 0.5 off the midpoint
  // (4.5, 0.5) on each axis: (4, 1) or, on the other side, (5, 0).
  ASSERT_TRUE(arcFromRadius({4, 0}, {5, 1}, 1, false, arc));
  expectNear(arc.centre, 4, 1);
  EXPECT_NEAR(arc.sweep, PI / 2, 1e-12);
  ASSERT_TRUE(arcFromRadius({4, 0}, {5, 1}, -1, false, arc));
  expectNear(arc.centre, 5, 0);
  EXPECT_NEAR(arc.sweep, 3 * PI / 2, 1e-12);
  ASSERT_TRUE(arcFromRadius({4, 0}, {5, 1}, 1, true, arc));
  expectNear(arc.centre, 5, 0);
  EXPECT_NEAR(arc.sweep, -PI / 2, 1e-12);
  // Further apart than the diameter: a half turn about the midpoint.
  ASSERT_TRUE(arcFromRadius({0, 0}, {4, 0}, 1, false, arc));
  expectNear(arc.centre, 2, 0);
  EXPECT_NEAR(std::fabs(arc.sweep), PI, 1e-12);
}

TEST(Arc, RadiusIsBlendedWhenTheEndsLieAtDifferentDistances) {
  Arc arc;
  // The centre is (0, 0) and the radii are 1 and 2: their mean, 1.5, serves both the length and
  // the halfway point at 45 degrees.
  ASSERT_TRUE(arcFromCentreOffset({1, 0}, {0, 2}, -1, 0, false, arc));
  EXPECT_EQ(arc.startRadius, 1);
  EXPECT_EQ(arc.endRadius, 2);
  EXPECT_NEAR(arc.length(), PI / 2 * 1.5, 1e-15);
  expectNear(arc.at(0.5), 1.5 * std::sqrt(0.5), 1.5 * std::sqrt(0.5));
}

TEST(Arc, NoCentreIsNoArc) {
  Arc arc;
  EXPECT_FALSE(arcFromCentreOffset({4, 0}, {5, 0}, 0, 0, false, arc));
  EXPECT_FALSE(arcFromRadius({4, 0}, {5, 0}, 0, false, arc));
  EXPECT_FALSE(arcFromRadius({4, 0}, {4, 0}, 1, false, arc));
}

}  // namespace converter
