#include "machine/arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace machine {
namespace {

constexpr double PI = std::numbers::pi;

void expectNear(Point p, double x, double y, const char* what = "") {
  EXPECT_NEAR(p.x, x, 1e-12) << what;
  EXPECT_NEAR(p.y, y, 1e-12) << what;
}

TEST(ArcSweep, TheWayItsDirectionSays) {
  struct Case {
    Point from, to;
    bool clockwise;
    double sweep;
  } cases[] = {
      {{1, 0}, {0, 1}, false, PI / 2},      // quarter, counter-clockwise
      {{1, 0}, {0, 1}, true, -3 * PI / 2},  // the same ends the long way round
      {{0, 1}, {1, 0}, true, -PI / 2},
      {{1, 0}, {1, 0}, false, 2 * PI},      // ends where it starts: a full circle
      {{1, 0}, {1, 0}, true, -2 * PI},
      {{1, 0}, {-1, 0}, false, PI},
      {{1, 0}, {2, 0}, false, 0},           // same direction, further out
      {{1, 0}, {2, 0}, true, -2 * PI},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(sweepOf(c.from, c.to, {0, 0}, c.clockwise), c.sweep, 1e-15)
        << c.from.x << "," << c.from.y << " cw " << c.clockwise;
    const BlendedArc blended = blendArc(c.from, c.to, {0, 0}, c.clockwise);
    EXPECT_NEAR(blended.sweep, c.sweep, 1e-15);
    expectNear(pointAt(blended, 0), c.from.x, c.from.y);
    expectNear(pointAt(blended, 1), c.to.x, c.to.y);
  }
}

TEST(ArcCentre, FromOffsetsOrRadius) {
  struct Case {
    ArcWords words;
    Point centre;
  } cases[] = {
      {{.offsetP = -1}, {0, 0}},
      {{.clockwise = true, .hasRadius = true, .radius = 2}, {1, -std::sqrt(3.0)}},  // the short way
      {{.clockwise = true, .hasRadius = true, .radius = -2}, {1, std::sqrt(3.0)}},  // the long way
      {{.hasRadius = true, .radius = 2}, {1, std::sqrt(3.0)}},
      {{.hasRadius = true, .radius = 0.5}, {1, 0}},  // chord too long: its middle
  };
  const Point start = {0, 0}, end = {2, 0};
  for (const Case& c : cases) {
    const Point from = c.words.hasRadius ? start : Point{1, 0};
    const std::optional<Point> centre = arcCentre(from, end, c.words);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, c.centre.x, 1e-12);
    EXPECT_NEAR(centre->y, c.centre.y, 1e-12);
  }
  EXPECT_FALSE(arcCentre(start, end, {}));                                 // no centre named
  EXPECT_FALSE(arcCentre(start, start, {.hasRadius = true, .radius = 1}));  // R, ending at its start
}

TEST(FirmwareArc, ACircleAtTheStartsDistance) {
  // The end is off the circle: the firmware keeps the start's radius and
  // reaches the end with its last segment.
  const std::optional<FirmwareArc> arc = planArc({1, 0}, {0, 3}, {.offsetP = -1});
  ASSERT_TRUE(arc);
  EXPECT_DOUBLE_EQ(arc->radius, 1);
  EXPECT_NEAR(arc->sweep, PI / 2, 1e-15);
  expectNear(pointAt(*arc, 0.5), std::cos(PI / 4), std::sin(PI / 4));
  expectNear(pointAt(*arc, 1), 0, 1);
  const std::optional<FirmwareArc> turns = planArc({1, 0}, {1, 0}, {.clockwise = true, .offsetP = -1, .extraTurns = 2});
  EXPECT_NEAR(turns->sweep, -6 * PI, 1e-12);
}

TEST(BlendedArc, TheRadiusBlendsFromStartToEnd) {
  const BlendedArc arc = blendArc({1, 0}, {0, 3}, {0, 0}, false);
  expectNear(pointAt(arc, 0.5), 2 * std::cos(PI / 4), 2 * std::sin(PI / 4));
  EXPECT_DOUBLE_EQ(lengthOf(arc), PI / 2 * 2);  // the sweep times the mean radius
}

}  // namespace
}  // namespace machine
