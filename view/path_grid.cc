/*
 * Sorts a layer's segments into square cells so that a distance query measures only those filed
 * near the point. buildPathGrid lists each segment's index under the cells it passes through, and
 * the queries go through forSegmentsAround, which walks the cells of a box around the point and
 * hands each index to a visitor. Filing and asking both use cellsAround, so they agree on which
 * cell a coordinate falls in. A segment is listed in several cells, so one query may visit it more
 * than once.
 */
#include "view/path_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace view {
namespace {

// Small enough to hold few segments, at least twice the distances asked
// for most often (the tolerance), so that a query looks at up to 4 cells.
constexpr double SMALLEST_CELL = 0.5;
// Bounds the index's size for a layer spread over a huge area.
constexpr double MOST_CELLS = 4e6;

struct CellRange {
  // Both ends are inclusive; a range whose start is past its end holds no cells.
  int column0, column1, row0, row1;
};

CellRange cellsAround(const PathGrid& grid, double x0, double y0, double x1, double y1) {
  auto column = [&](double x) {
    double c = std::floor((x - grid.left) / grid.cell);
    // Clamped while still a double, since casting a value outside int's range is undefined. The -1
    // and `columns` stand for "left of" and "right of" the grid: with 10 columns, a box wholly to
    // the right gives 10 to 9, which no loop enters.
    return static_cast<int>(std::clamp(c, -1.0, static_cast<double>(grid.columns)));
  };
  auto row = [&](double y) {
    double r = std::floor((y - grid.bottom) / grid.cell);
    return static_cast<int>(std::clamp(r, -1.0, static_cast<double>(grid.rows)));
  };
  return {std::max(column(std::min(x0, x1)), 0), std::min(column(std::max(x0, x1)), grid.columns - 1),
          std::max(row(std::min(y0, y1)), 0), std::min(row(std::max(y0, y1)), grid.rows - 1)};
}

// Calls `visit(cell)` for every cell a segment passes through (and maybe a
// neighbour): the segment is cut into pieces shorter than half a cell, whose
// boxes span at most two cells each way.
template <class Visit>
void forCellsOf(const PathGrid& grid, const Segment& s, Visit visit) {
  double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  double length = std::sqrt(dx * dx + dy * dy);
  double piecesReal = std::ceil(length / (grid.cell / 2));
  // A segment of no length still gets one piece, so it is filed too. With cells of 0.5, a length
  // of 1.2 gives ceil(4.8) = 5 pieces.
  int pieces = piecesReal >= 1 ? static_cast<int>(std::min(piecesReal, 1e7)) : 1;
  int lastCell = -1;
  for (int i = 0; i < pieces; ++i) {
    double t0 = static_cast<double>(i) / pieces, t1 = static_cast<double>(i + 1) / pieces;
    CellRange r = cellsAround(grid, s.a.x + t0 * dx, s.a.y + t0 * dy, s.a.x + t1 * dx, s.a.y + t1 * dy);
    for (int row = r.row0; row <= r.row1; ++row)
      for (int column = r.column0; column <= r.column1; ++column) {
        int cell = row * grid.columns + column;
        // Drops only immediate repeats: pieces that each span cells A and B visit A, B, A, B.
        if (cell != lastCell) visit(cell);
        lastCell = cell;
      }
  }
}

}  // namespace

PathGrid buildPathGrid(std::vector<Segment> segments) {
  PathGrid grid;
  grid.segments = std::move(segments);
  // Leaves `cellStart` empty, which is why forSegmentsAround must return before reading it.
  if (grid.segments.empty()) return grid;
  double left = std::numeric_limits<double>::infinity(), right = -left, bottom = left, top = -left;
  for (const Segment& s : grid.segments) {
    left = std::min({left, s.a.x, s.b.x});
    right = std::max({right, s.a.x, s.b.x});
    bottom = std::min({bottom, s.a.y, s.b.y});
    top = std::max({top, s.a.y, s.b.y});
  }
  double width = right - left, height = top - bottom;
  grid.cell = std::max(SMALLEST_CELL, std::sqrt(width * height / MOST_CELLS));
  // The area alone does not bound a long thin layer: 10000 wide and 0 high would get 20001 columns
  // of 0.5, but here gets 4001 of 2.5.
  grid.cell = std::max({grid.cell, width / 4000, height / 4000});
  grid.left = left;
  grid.bottom = bottom;
  // One extra, so that the right edge has a column: 10 / 0.5 falls in column 20, the 21st.
  grid.columns = static_cast<int>(width / grid.cell) + 1;
  grid.rows = static_cast<int>(height / grid.cell) + 1;
  std::size_t cells = static_cast<std::size_t>(grid.columns) * grid.rows;
  grid.cellStart.assign(cells + 1, 0);
  // Counted one place up, so that the running sum gives each cell's start: counts 2, 0, 3 become
  // 0, 2, 2, 5. The second forCellsOf pass must visit exactly the same cells, repeats included.
  for (const Segment& s : grid.segments) forCellsOf(grid, s, [&](int cell) { ++grid.cellStart[cell + 1]; });
  for (std::size_t i = 0; i < cells; ++i) grid.cellStart[i + 1] += grid.cellStart[i];
  grid.inCell.resize(grid.cellStart[cells]);
  // Each cell's next free place in `inCell`; a copy, because `cellStart` must keep the starts.
  std::vector<std::uint32_t> next(grid.cellStart.begin(), grid.cellStart.end() - 1);
  for (std::uint32_t i = 0; i < grid.segments.size(); ++i)
    forCellsOf(grid, grid.segments[i], [&](int cell) { grid.inCell[next[cell]++] = i; });
  return grid;
}

double distanceToSegment(Point p, const Segment& s) { return machine::distanceToSegment(p, s.a, s.b); }

// Calls `visit(i)` for the segments in the cells around `p` until it
// returns true.
template <class Visit>
static void forSegmentsAround(const PathGrid& grid, Point p, double limit, bool extrusionOnly,
                              Visit visit) {
  if (grid.segments.empty()) return;
  CellRange r = cellsAround(grid, p.x - limit, p.y - limit, p.x + limit, p.y + limit);
  for (int row = r.row0; row <= r.row1; ++row)
    for (int column = r.column0; column <= r.column1; ++column) {
      std::size_t cell = static_cast<std::size_t>(row) * grid.columns + column;
      for (std::uint32_t k = grid.cellStart[cell]; k < grid.cellStart[cell + 1]; ++k) {
        std::uint32_t i = grid.inCell[k];
        if ((!extrusionOnly || grid.segments[i].extrusion) && visit(i)) return;
      }
    }
}

// Segments beyond `limit` that share the searched cells count as well, so a result above `limit`
// need not be the true nearest, and `nearest` may be set even then.
double nearestDistance(const PathGrid& grid, Point p, double limit, bool extrusionOnly,
                       std::uint32_t* nearest) {
  double best = std::numeric_limits<double>::infinity();
  forSegmentsAround(grid, p, limit, extrusionOnly, [&](std::uint32_t i) {
    double d = distanceToSegment(p, grid.segments[i]);
    if (d < best) {
      best = d;
      if (nearest) *nearest = i;
    }
    return false;
  });
  return best;
}

bool nearestOfKind(const PathGrid& grid, Point p, double limit, bool extrusion, std::uint32_t& nearest) {
  // Starting at `limit` makes it the cutoff; `nearest` stays untouched when nothing qualifies.
  double best = limit;
  bool found = false;
  forSegmentsAround(grid, p, limit, false, [&](std::uint32_t i) {
    if (grid.segments[i].extrusion != extrusion) return false;
    double d = distanceToSegment(p, grid.segments[i]);
    if (d <= best) {
      best = d;
      nearest = i;
      found = true;
    }
    return false;
  });
  return found;
}

void segmentsNear(const PathGrid& grid, Point p, double limit, bool extrusionOnly,
                  std::vector<std::uint32_t>& found) {
  forSegmentsAround(grid, p, limit, extrusionOnly, [&](std::uint32_t i) {
    // An index may be appended twice, and what `found` already holds is kept.
    if (distanceToSegment(p, grid.segments[i]) <= limit) found.push_back(i);
    return false;
  });
}

bool segmentNearBoth(const PathGrid& grid, Point a, Point b, double limit, bool extrusionOnly, bool& nearA) {
  bool both = false;
  nearA = false;
  // Searching around `a` is enough, since a segment near both ends is near `a`.
  forSegmentsAround(grid, a, limit, extrusionOnly, [&](std::uint32_t i) {
    if (!(distanceToSegment(a, grid.segments[i]) <= limit)) return false;
    nearA = true;
    both = distanceToSegment(b, grid.segments[i]) <= limit;
    return both;
  });
  return both;
}

}  // namespace view
