#include "view/path_compare.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace view {
namespace {

void closeStretch(PathCompare& c, std::vector<Mark>& marks) {
  if (c.off) marks.push_back(c.open);
  c.off = false;
}

// The distance from `p` to the path: exact up to FARTHEST_MEASURED,
// infinite beyond. The search widens only as far as it must.
double distanceFrom(const PathGrid& grid, Point p, bool extrusion) {
  double d = nearestDistance(grid, p, PATH_TOLERANCE, extrusion);
  if (d <= PATH_TOLERANCE) return d;
  for (double limit = 0.25;; limit = std::min(2 * limit, FARTHEST_MEASURED)) {
    // Found within the cells searched, it is the nearest of all.
    d = nearestDistance(grid, p, limit, extrusion);
    if (d <= limit) return d;
    if (limit == FARTHEST_MEASURED) return std::numeric_limits<double>::infinity();
  }
}

// One measured point, `d` from the path.
void notePoint(PathCompare& c, Point p, double d, bool extrusion, std::uint64_t line,
               std::vector<Mark>& marks) {
  if (d <= PATH_TOLERANCE) {
    closeStretch(c, marks);
    return;
  }
  Mark::Kind kind = extrusion ? Mark::OffPath : Mark::TravelOffPath;
  if (c.off && c.open.kind != kind) closeStretch(c, marks);
  if (!c.off) {
    c.off = true;
    c.open = Mark{};
    c.open.kind = kind;
    c.open.line = line;
    c.open.value = -1;
  }
  c.open.lastLine = std::max(c.open.lastLine, line);
  if (d > c.open.value) {
    c.open.value = d;
    c.open.at = p;
  }
}

}  // namespace

void compareChord(PathCompare& c, Point a, Point b, bool extrusion, std::uint64_t line,
                  std::vector<Mark>& marks) {
  if (c.grid == nullptr) return;
  bool continues = c.haveLast && c.lastExtrusion == extrusion && c.last.x == a.x && c.last.y == a.y;
  // Both ends near one segment: the distance to a segment is convex along
  // the chord, so all of it is near. The search stops at the first such
  // segment, so that a path drawn over many times costs no more.
  bool nearA = false;
  const bool near = segmentNearBoth(*c.grid, a, b, PATH_TOLERANCE, extrusion, nearA);
  if (!continues && !nearA) notePoint(c, a, distanceFrom(*c.grid, a, extrusion), extrusion, line, marks);
  if (near) {
    closeStretch(c, marks);
  } else {
    // Along the chord the distance changes by no more than the length
    // moved, so the next point measured is as far on as the distance lets
    // the chord neither cross the tolerance unseen (by more than
    // CHECK_SPACING) nor come back to the path: far off, the steps grow.
    double dx = b.x - a.x, dy = b.y - a.y;
    double length = std::sqrt(dx * dx + dy * dy);
    double done = 0;
    while (done < length) {
      double d = distanceFrom(*c.grid, {a.x + done / length * dx, a.y + done / length * dy}, extrusion);
      if (done > 0) notePoint(c, {a.x + done / length * dx, a.y + done / length * dy}, d, extrusion, line, marks);
      double gap = std::isinf(d) ? FARTHEST_MEASURED : std::abs(d - PATH_TOLERANCE);
      done += std::max(CHECK_SPACING, d > PATH_TOLERANCE ? gap / 2 : gap);
    }
    notePoint(c, b, distanceFrom(*c.grid, b, extrusion), extrusion, line, marks);
  }
  c.last = b;
  c.lastExtrusion = extrusion;
  c.haveLast = true;
}

void finishCompare(PathCompare& c, std::vector<Mark>& marks) {
  closeStretch(c, marks);
  c.haveLast = false;
}

}  // namespace view
