// Fewer points for drawing: a streaming simplification that keeps a point
// only where leaving it out would move the drawn line by more than a
// tolerance, so that a layer of a huge file stays quick to draw while no
// bend larger than the tolerance is lost.
#pragma once

#include <vector>

#include "view/head_path.h"

namespace view {

struct Simplifier {
  double tolerance = 0.01;
  std::vector<Point> pending;  // points after the last one kept
  Point kept;
  bool started = false;
};

// Starts a new line at `p`, which is kept.
void startLine(Simplifier& s, Point p, std::vector<Point>& out);
// Adds the next point; appends to `out` the points that are now kept.
void addPoint(Simplifier& s, Point p, std::vector<Point>& out);
// Ends the line, keeping its last point.
void endLine(Simplifier& s, std::vector<Point>& out);

}  // namespace view
