/*
 * Compares the grid's answers with a plain search through every segment on random layers, where
 * the cell index could miss one. Layers with no extent and the distance itself are then checked on
 * numbers worked out by hand. Both limits and both settings of `extrusionOnly` are tried at each
 * point.
 */
#include "view/path_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace view {
namespace {

TEST(PathGrid, FindsWhatASearchOfEverySegmentFinds) {
  // A fixed seed, so that a failure comes back on the next run.
  std::mt19937 random(14);
  // The smallest spread keeps cells at their least size; the largest, about 10000 across, forces
  // them up to about 5.
  for (double spread : {2.0, 60.0, 5000.0}) {
    std::uniform_real_distribution<double> at(-spread, spread), step(-3, 3);
    std::vector<Segment> segments;
    for (int i = 0; i < 400; ++i) {
      Point a{at(random), at(random)};
      // Short pieces mostly, some long ones across the layer.
      Point b = i % 20 == 0 ? Point{at(random), at(random)} : Point{a.x + step(random), a.y + step(random)};
      segments.push_back({a, b, i % 3 != 0});
    }
    PathGrid grid = buildPathGrid(segments);
    for (int q = 0; q < 3000; ++q) {
      // Queries near the segments, where the answers are interesting.
      const Segment& s = segments[q % segments.size()];
      // Runs from 0 to 1 in sixths, so both ends of a segment are tried; the offset of up to 0.15
      // each way falls on either side of the 0.05 limit.
      double t = (q % 7) / 6.0;
      Point p{s.a.x + t * (s.b.x - s.a.x) + step(random) * 0.05, s.a.y + t * (s.b.y - s.a.y) + step(random) * 0.05};
      for (double limit : {0.05, 1.0}) {
        for (bool extrusionOnly : {false, true}) {
          double brute = INFINITY;
          for (const Segment& o : segments)
            if (!extrusionOnly || o.extrusion) brute = std::min(brute, distanceToSegment(p, o));
          double found = nearestDistance(grid, p, limit, extrusionOnly);
          // Beyond the limit only "further than the limit" is promised, not the true distance.
          if (brute <= limit) EXPECT_DOUBLE_EQ(found, brute) << spread << " " << q;
          else EXPECT_GT(found, limit);
          std::vector<std::uint32_t> near;
          segmentsNear(grid, p, limit, extrusionOnly, near);
          // A segment may be reported from several cells, so repeats go before counting.
          std::sort(near.begin(), near.end());
          near.erase(std::unique(near.begin(), near.end()), near.end());
          std::size_t expected = 0;
          for (const Segment& o : segments)
            if ((!extrusionOnly || o.extrusion) && distanceToSegment(p, o) <= limit) ++expected;
          EXPECT_EQ(near.size(), expected) << spread << " " << q;
        }
      }
    }
  }
}

TEST(PathGrid, EmptyAndPointLikeLayers) {
  PathGrid empty = buildPathGrid({});
  EXPECT_GT(nearestDistance(empty, {0, 0}, 1, false), 1);
  // A single point has a box of no width or height and must still get a cell; from the origin it
  // is 5 away (3, 4, 5).
  PathGrid dot = buildPathGrid({{{3, 4}, {3, 4}, true}});
  EXPECT_DOUBLE_EQ(nearestDistance(dot, {0, 0}, 10, true), 5);
}

TEST(PathGrid, DistanceToSegment) {
  Segment s{{0, 0}, {10, 0}};
  EXPECT_DOUBLE_EQ(distanceToSegment({5, 3}, s), 3);
  // Past an end the distance is to the end point: 3 along and 4 across give 5.
  EXPECT_DOUBLE_EQ(distanceToSegment({-3, 4}, s), 5);
  EXPECT_DOUBLE_EQ(distanceToSegment({13, -4}, s), 5);
}

}  // namespace
}  // namespace view
