/*
 * Checks distanceBetween on a 3-4-5 triangle, on coincident points, and bit for bit against the
 * same square root computed here.
 */
#include "machine/point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace machine {
namespace {

TEST(Point, DistanceIsTheSquareRootOfTheSquares) {
  EXPECT_EQ(distanceBetween({0, 0}, {3, 4}), 5);
  EXPECT_EQ(distanceBetween({-1, 2}, {-1, 2}), 0);
  const double dx = 0.1 - 0.7, dy = 0.2 - 0.3;
  EXPECT_EQ(distanceBetween({0.1, 0.2}, {0.7, 0.3}), std::sqrt(dx * dx + dy * dy));
}

}  // namespace
}  // namespace machine
