#include "machine/angle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "machine/point.h"

namespace machine {
namespace {

TEST(Angle, DegreesAndRadians) {
  struct Case {
    double degrees, radians;
  } cases[] = {{0, 0}, {180, std::numbers::pi}, {90, std::numbers::pi / 2}, {-360, -RADIANS_PER_TURN}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(radiansOf(c.degrees), c.radians) << c.degrees;
    EXPECT_DOUBLE_EQ(degreesOf(c.radians), c.degrees) << c.degrees;
  }
  // The factor is the one double nearest pi over 180, as every reader uses it.
  EXPECT_EQ(RADIANS_PER_DEGREE, 3.141592653589793 / 180);
}

TEST(Point, DistanceIsTheSquareRootOfTheSquares) {
  EXPECT_EQ(distanceBetween({0, 0}, {3, 4}), 5);
  EXPECT_EQ(distanceBetween({-1, 2}, {-1, 2}), 0);
  const double dx = 0.1 - 0.7, dy = 0.2 - 0.3;
  EXPECT_EQ(distanceBetween({0.1, 0.2}, {0.7, 0.3}), std::sqrt(dx * dx + dy * dy));
}

}  // namespace
}  // namespace machine
