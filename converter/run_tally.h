// What a run gathers as it goes, beside the state it carries from line to
// line: counts and extents that only the run's end reads. A part of a file
// converted on its own gathers its own, to be added to the others'.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "converter/extrusion_extent.h"

namespace converter {

// Exact mode's figures on the turntable's speed limit: the head lengths of
// the extrusion and of its part whose feed was lowered, that part's radius
// range, and the seconds the lowered feeds add.
struct TurnLimitTally {
  double extrudedLength = 0, loweredLength = 0;
  double nearest = INFINITY, farthest = 0;
  double extraSeconds = 0;
};

struct RunTally {
  // Empty words ordered away: the console shows the first hundred and counts
  // the rest.
  std::uint64_t emptyWordLines = 0;
  // Where the segments written so far extruded, for the note on a print
  // sliced off the bed's centre.
  ExtrusionExtent extent;
  // The slicer's bed, where the file's settings give it, for that note.
  BedShape bed;
  // What the turntable's limit cost (exact mode's console line).
  TurnLimitTally turnLimit;
  // Exact mode's moves before the file's first feed, written without one.
  std::uint64_t movesWithoutFeed = 0;
  // Segments of the default mode's moves, written or, in a pass that only
  // follows the state, not: how much output a part of a file makes.
  std::uint64_t segments = 0;
};

}  // namespace converter
