// The seam between the rules of the file (MoveConverter: where a move goes,
// what its words mean) and the lines written for it: an output mode is given
// a move and writes its segment lines. The default mode and exact mode are
// its two implementations; another mode is one more.
#pragma once

#include <memory>

#include "converter/conversion_options.h"
#include "converter/exact_path.h"
#include "converter/machine_state.h"
#include "converter/run_tally.h"
#include "format/output_buffer.h"
#include "words/line.h"
#include "words/move_words.h"

namespace converter {

// One move, straight or an arc, from the file's point to its target.
struct Move {
  const words::Line& line;        // quoted by refusals
  const words::MoveWords& words;  // E, F, Z and the words its segment lines carry
  MovePath path;                  // in the printer's Cartesian frame
  words::MoveModes modes;
  double fromE;       // the extruder position before it
  double fromZ;       // Z as the printer holds it before it
  double slicerFeed;  // the file's feed, the move's own F word read; NaN: none yet
  // The acceleration the slicer planned with (--accel, the file's M204); NaN:
  // not known, and none is written. `printAndTravel`: as M204 P… T….
  double plannedAcceleration = NAN;
  bool printAndTravel = false;
};

// What a pass wants of the output mode: the lines, or only the state they
// leave (a pass that works out where each chunk of a file starts).
enum class OutputWanted { lines, stateOnly };

// What a move's lines leave behind.
struct MoveEnd {
  WrittenState written;  // what the printer holds after them
  // The last segment's end and its radius: when the end is the target's bit
  // for bit, so are they, and need not be worked out again. NaN: not known.
  Point end;
  double radius;
};

class OutputMode {
 public:
  virtual ~OutputMode() = default;

  // Writes the segment lines of `move`, from what `from` says the printer
  // holds. Throws std::range_error for a move it cannot write.
  virtual MoveEnd writeMove(const Move& move, const WrittenState& from) = 0;

  // A G0/G1 line without X or Y, which the pass writes as it is after this:
  // what the mode writes before it, and what the printer holds then.
  virtual WrittenState passOn(const Move& move, const WrittenState& from) = 0;

  // The pass's end: what is written after the last line. `planned` is the
  // acceleration the file plans with at its end (NaN: none), to be given
  // back, in the form `printAndTravel` (M204 P… T…).
  virtual WrittenState finishPass(const WrittenState& from, double planned, bool printAndTravel) = 0;
};

// The mode `options` ask for, writing into `out`; extruding segments are
// added to `tally`.
std::unique_ptr<OutputMode> makeOutputMode(const ConversionOptions& options, format::OutputBuffer& out,
                                           RunTally& tally, OutputWanted wanted = OutputWanted::lines);

}  // namespace converter
