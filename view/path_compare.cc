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

// One measured point: on the path, or `distance` away from it.
void notePoint(PathCompare& c, Point p, bool extrusion, std::uint64_t line, std::vector<Mark>& marks) {
  double d = nearestDistance(*c.grid, p, PATH_TOLERANCE, extrusion);
  if (d <= PATH_TOLERANCE) {
    closeStretch(c, marks);
    return;
  }
  d = nearestDistance(*c.grid, p, FARTHEST_MEASURED, extrusion);
  if (d > FARTHEST_MEASURED) d = std::numeric_limits<double>::infinity();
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

bool shareOne(std::vector<std::uint32_t>& a, std::vector<std::uint32_t>& b) {
  for (std::uint32_t i : a)
    if (std::find(b.begin(), b.end(), i) != b.end()) return true;
  return false;
}

}  // namespace

void compareChord(PathCompare& c, Point a, Point b, bool extrusion, std::uint64_t line,
                  std::vector<Mark>& marks) {
  if (c.grid == nullptr) return;
  bool continues = c.haveLast && c.lastExtrusion == extrusion && c.last.x == a.x && c.last.y == a.y;
  if (!continues) {
    c.nearLast.clear();
    segmentsNear(*c.grid, a, PATH_TOLERANCE, extrusion, c.nearLast);
    if (c.nearLast.empty()) notePoint(c, a, extrusion, line, marks);
  }
  c.nearNext.clear();
  segmentsNear(*c.grid, b, PATH_TOLERANCE, extrusion, c.nearNext);
  // Both ends near one segment: the distance to a segment is convex along
  // the chord, so all of it is near.
  if (shareOne(c.nearLast, c.nearNext)) {
    closeStretch(c, marks);
  } else {
    double dx = b.x - a.x, dy = b.y - a.y;
    double pieces = std::ceil(std::sqrt(dx * dx + dy * dy) / CHECK_SPACING);
    int n = pieces >= 1 ? static_cast<int>(std::min(pieces, 1e6)) : 1;
    for (int i = 1; i <= n; ++i) {
      double t = static_cast<double>(i) / n;
      notePoint(c, i == n ? b : Point{a.x + t * dx, a.y + t * dy}, extrusion, line, marks);
    }
  }
  std::swap(c.nearLast, c.nearNext);
  c.last = b;
  c.lastExtrusion = extrusion;
  c.haveLast = true;
}

void finishCompare(PathCompare& c, std::vector<Mark>& marks) {
  closeStretch(c, marks);
  c.haveLast = false;
}

}  // namespace view
