// The original's path in one layer, indexed by cells of the bed so that the
// distance from a drawn point to it costs a few segments, not the layer.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/path_distance.h"
#include "view/head_path.h"

namespace view {

struct Segment {
  Point a, b;
  bool extrusion = false;
  double askedSpeed = 0;  // the head's speed the file asks for along it, units per second
  int feature = -1;       // the file's feature type there (GcodeReader::features)
};

struct PathGrid {
  std::vector<Segment> segments;
  double left = 0, bottom = 0, cell = 1;
  int columns = 0, rows = 0;
  std::vector<std::uint32_t> cellStart;  // columns·rows + 1 offsets into `inCell`
  std::vector<std::uint32_t> inCell;     // segment indices, cell by cell
};

// Indexes `segments` (moved into the grid).
PathGrid buildPathGrid(std::vector<Segment> segments);

double distanceToSegment(Point p, const Segment& s);

// The distance from `p` to the nearest segment no further than `limit`
// (extrusions only, when `extrusionOnly`), or a value above `limit` when
// there is none; `nearest` receives its index, if one was found.
double nearestDistance(const PathGrid& grid, Point p, double limit, bool extrusionOnly,
                       std::uint32_t* nearest = nullptr);

// The index of the nearest segment no further than `limit` that is an
// extrusion when `extrusion`, a travel otherwise; false when there is none.
bool nearestOfKind(const PathGrid& grid, Point p, double limit, bool extrusion, std::uint32_t& nearest);

// Appends the indices of the segments within `limit` of `p`.
void segmentsNear(const PathGrid& grid, Point p, double limit, bool extrusionOnly,
                  std::vector<std::uint32_t>& found);

// Whether one segment lies within `limit` of both `a` and `b`, looking no
// further once one does; `nearA` receives whether any lies within `limit`
// of `a`.
bool segmentNearBoth(const PathGrid& grid, Point a, Point b, double limit, bool extrusionOnly, bool& nearA);

}  // namespace view
