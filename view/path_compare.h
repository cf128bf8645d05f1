// How far the drawn path strays from the original's: every chord of the
// drawing is measured against the original's path in the same layer, and
// each stretch further than PATH_TOLERANCE becomes one mark.
#pragma once

#include <cstdint>
#include <vector>

#include "view/marks.h"
#include "view/path_grid.h"

namespace view {

// Points of a chord are measured this far apart where the chord is not
// plainly on one segment of the original's path.
constexpr double CHECK_SPACING = 0.01;

struct PathCompare {
  const PathGrid* grid = nullptr;
  // The last chord's end, where the next one may go on from.
  Point last;
  bool lastExtrusion = false;
  bool haveLast = false;
  // The stretch off the path being followed, if any.
  bool off = false;
  Mark open;
};

// Measures the chord a→b of line `line` (an extrusion is held to the
// original's extrusions, travel to any of its path) and appends to `marks`
// the stretches off the path that end on it.
void compareChord(PathCompare& compare, Point a, Point b, bool extrusion, std::uint64_t line,
                  std::vector<Mark>& marks);

// Ends a stretch off the path still open (at the end of a layer).
void finishCompare(PathCompare& compare, std::vector<Mark>& marks);

}  // namespace view
