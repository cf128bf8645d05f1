/*
 * Checks the angle span of gathered segment ends and when bedOriginNote speaks. Each case lists
 * radius and degree pairs that extentOf adds to a fresh extent, so cases share no state. The note
 * depends on both the span and the nearest radius.
 */
#include "converter/extrusion_extent.h"

#include <gtest/gtest.h>

#include <vector>

namespace converter {
namespace {

struct Polar {
  double radius, degrees;
};

ExtrusionExtent extentOf(const std::vector<Polar>& ends) {
  ExtrusionExtent extent;
  for (const Polar& end : ends) extent.add(end.radius, end.degrees);
  return extent;
}

// A ring of ends every degree from `from` to `to`.
std::vector<Polar> arc(double radius, int from, int to) {
  std::vector<Polar> ends;
  // Both ends are included, so -90 to 89 spans 180 degrees and is still noted, while -90 to 90
  // spans 181 and is not.
  for (int degrees = from; degrees <= to; ++degrees) ends.push_back({radius, double(degrees)});
  return ends;
}

const char* const CORNER_NOTE =
    "Note: the extrusion lies between radius 110 and 189, all on one side of the centre: is the "
    "slicer's bed origin the turntable's centre?";

}  // namespace

// Ends at 0, 120 and -120 fall in bins 180, 300 and 60. Each gap between them is 119 empty bins,
// the one across the wrap included, so the span is 360 - 119 = 241.
TEST(ExtrusionExtent, SpanIsTheArcLeftByTheLongestGap) {
  struct Case {
    std::vector<Polar> ends;
    int span;
  } cases[] = {
      {{}, 0},
      {{{50, 10}}, 1},
      {{{50, 10.2}, {50, 10.9}}, 1},
      {arc(50, -180, 179), 360},
      {{{50, 0}, {50, 90}}, 91},
      {{{50, 0}, {50, 90}, {50, 180}}, 181},  // round by -90 is longer
      {{{50, 0}, {50, 120}, {50, -120}}, 241},
      // Across the wrap from +180 to -180.
      {{{50, 170}, {50, 180}, {50, -170}}, 21},
      {{{50, -180}, {50, 180}}, 1},
      {{{50, 179.5}, {50, -179.5}}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(extentOf(c.ends).angleSpan(), c.span) << c.ends.size();
}

TEST(ExtrusionExtent, NoteOnlyForExtrusionOnOneSideAndAwayFromTheCentre) {
  std::vector<Polar> plate = arc(110, 20, 70);
  plate.push_back({188.2, 45});
  struct Case {
    const char* name;
    std::vector<Polar> ends;
    bool noted;
  } cases[] = {
      {"nothing extruded", {}, false},
      {"a corner origin's plate", plate, true},
      {"a print round the centre", arc(12, -180, 179), false},
      {"a ring far out, round the centre", arc(150, -180, 179), false},
      {"one side, reaching in to the overrides", arc(24.9, 0, 90), false},
      {"one side, just outside them", arc(25, 0, 90), true},
      {"half a turn", arc(60, -90, 89), true},
      {"more than half a turn", arc(60, -90, 90), false},
      {"below the X axis, across the wrap", arc(60, 150, 179), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!bedOriginNote(extentOf(c.ends)).empty(), c.noted) << c.name;
  }
  // The note rounds 188.2 up to 189, while farthest() returns it as added.
  EXPECT_EQ(bedOriginNote(extentOf(plate)), CORNER_NOTE);
  EXPECT_EQ(extentOf(plate).nearest(), 110);
  EXPECT_EQ(extentOf(plate).farthest(), 188.2);
}

}  // namespace converter
