// What a run gathers as it goes, beside the state it carries from line to
// line: counts and extents that only the run's end reads. A part of a file
// converted on its own gathers its own, to be added to the others'.
#pragma once

#include <cstdint>
#include <string>

#include "converter/extrusion_extent.h"

namespace converter {

struct RunTally {
  // Empty words ordered away: the console shows the first hundred and counts
  // the rest.
  std::uint64_t emptyWordLines = 0;
  // Where the segments written so far extruded, for the note on a print
  // sliced off the bed's centre.
  ExtrusionExtent extent;
  // The slicer's bed, where the file's settings give it, for that note.
  BedShape bed;
  // What the turntable's limit cost (exact mode's console line); "" if nothing.
  std::string turnLimit;
  // Exact mode's moves before the file's first feed, written without one.
  std::uint64_t movesWithoutFeed = 0;
  // Segments of the default mode's moves, written or, in a pass that only
  // follows the state, not: how much output a part of a file makes.
  std::uint64_t segments = 0;
};

}  // namespace converter
