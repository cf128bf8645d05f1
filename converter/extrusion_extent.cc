#include "converter/extrusion_extent.h"

#include <cmath>
#include <cstdio>

#include "converter/centre_compensation.h"

namespace converter {

namespace {

// A print around the centre has extrusion on every side of it; one sliced
// for a corner origin has all of it in one quarter turn. Half a turn leaves
// room for a line printed outside the bed's edge.
constexpr int MOST_DEGREES_ON_ONE_SIDE = 180;
// Nearer than OUTSIDE_EVERY_BAND the print reaches where the centre's
// overrides act: it is printed about the centre, not beside it.

}  // namespace

int ExtrusionExtent::angleSpan() const {
  auto set = [this](unsigned bin) { return (bins_[bin / 64] >> (bin % 64) & 1) != 0; };
  // The span is what the longest run of empty degrees, round the circle,
  // leaves over.
  unsigned longestGap = 0, gap = 0, first = DEGREE_BINS;
  for (unsigned bin = 0; bin < DEGREE_BINS; ++bin) {
    if (set(bin)) {
      if (first == DEGREE_BINS) first = bin;
      if (gap > longestGap) longestGap = gap;
      gap = 0;
    } else {
      ++gap;
    }
  }
  if (first == DEGREE_BINS) return 0;
  // The gap that runs on past 180 into the first degrees.
  if (gap + first > longestGap) longestGap = gap + first;
  return static_cast<int>(DEGREE_BINS - longestGap);
}

std::string bedOriginNote(const ExtrusionExtent& extent) {
  if (extent.empty() || extent.nearest() < OUTSIDE_EVERY_BAND ||
      extent.angleSpan() > MOST_DEGREES_ON_ONE_SIDE)
    return "";
  char text[400];  // a radius written can have 116 digits
  std::snprintf(text, sizeof text,
                "Note: the extrusion lies between radius %.0f and %.0f, all on one side of the "
                "centre: is the slicer's bed origin the turntable's centre?",
                std::floor(extent.nearest()), std::ceil(extent.farthest()));
  return text;
}

}  // namespace converter
