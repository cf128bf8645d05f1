#include "view/path_compare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace view {
namespace {

// The original: an extrusion along the x axis from 0 to 10, then a corner
// up to (10, 10), and a travel back to the start.
PathGrid original() {
  return buildPathGrid({{{0, 0}, {10, 0}, true}, {{10, 0}, {10, 10}, true}, {{10, 10}, {0, 0}, false}});
}

std::vector<Mark> compare(const std::vector<Point>& drawn, bool extrusion, const PathGrid& grid) {
  PathCompare c;
  c.grid = &grid;
  std::vector<Mark> marks;
  for (std::size_t i = 1; i < drawn.size(); ++i) compareChord(c, drawn[i - 1], drawn[i], extrusion, i, marks);
  finishCompare(c, marks);
  return marks;
}

TEST(PathCompare, OnThePathNothingIsMarked) {
  PathGrid grid = original();
  EXPECT_TRUE(compare({{0, 0}, {3, 0.04}, {10, 0}, {10, 10}}, true, grid).empty());
  // Travel may go wherever the original went, extrusion or travel.
  EXPECT_TRUE(compare({{10, 10}, {5, 5}, {0, 0}, {10, 0}}, false, grid).empty());
}

TEST(PathCompare, ChordsCuttingACornerAreMeasuredAlongTheirLength) {
  PathGrid grid = original();
  // Both ends on the path; its middle is 1.25 from either side.
  std::vector<Mark> marks = compare({{5, 0}, {7.5, 0}, {10, 2.5}, {10, 5}}, true, grid);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].kind, Mark::OffPath);
  EXPECT_EQ(marks[0].line, 2u);
  // Far off, the points measured are further apart: the largest distance
  // found is near the largest there is.
  EXPECT_LE(marks[0].value, 1.25);
  EXPECT_GT(marks[0].value, 1.0);
  EXPECT_NEAR(marks[0].at.x, 8.75, 0.3);
  EXPECT_NEAR(marks[0].at.y, 1.25, 0.3);
}

TEST(PathCompare, ExtrusionWhereTheOriginalTravelledIsMarked) {
  PathGrid grid = original();
  std::vector<Mark> marks = compare({{10, 10}, {5, 5}, {0, 0}}, true, grid);
  ASSERT_EQ(marks.size(), 1u);  // one stretch over two chords and lines
  EXPECT_EQ(marks[0].line, 1u);
  EXPECT_EQ(marks[0].lastLine, 2u);
  EXPECT_NEAR(marks[0].value, 5, 1e-9);  // at (5,5), from either extrusion
}

TEST(PathCompare, StretchesAreCutWhereThePathIsRejoined) {
  PathGrid grid = original();
  // Out to y 0.1 and back, twice, along the x axis.
  std::vector<Mark> marks = compare({{0, 0}, {1, 0.1}, {2, 0}, {3, 0}, {4, 0.1}, {5, 0}}, true, grid);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].line, 1u);
  EXPECT_EQ(marks[0].lastLine, 2u);
  EXPECT_NEAR(marks[0].value, 0.1, 1e-12);
  EXPECT_EQ(marks[1].line, 4u);
  // Just inside the tolerance is not marked.
  EXPECT_TRUE(compare({{0, 0}, {1, PATH_TOLERANCE * 0.99}, {2, 0}}, true, grid).empty());
}

TEST(PathCompare, FarAwayIsMarkedWithoutAMeasure) {
  PathGrid grid = original();
  std::vector<Mark> marks = compare({{0, 50}, {1, 50}}, false, grid);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].kind, Mark::TravelOffPath);
  EXPECT_TRUE(std::isinf(marks[0].value));
}

}  // namespace
}  // namespace view
