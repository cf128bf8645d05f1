#include "machine/angle.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace machine
