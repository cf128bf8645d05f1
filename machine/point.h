// A place on the bed, in the machine's Cartesian frame (units of the file).
#pragma once

#include <cmath>

namespace machine {

struct Point {
  double x = 0, y = 0;
};

inline double distanceBetween(Point a, Point b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace machine
