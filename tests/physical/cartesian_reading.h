// An input file as the Cartesian machine it was sliced for runs it, line by
// line: where the head goes (in the machine's frame), how much filament each
// line feeds, and what the tool must refuse.
#pragma once

#include <string_view>

#include "tests/physical/gcode_words.h"
#include "tests/physical/path_piece.h"

namespace physical {

struct CartesianMachine {
  Point head;   // where the head is, in the machine's frame
  Point shift;  // the file's coordinates minus the machine's, set by G92 X/Y
  double z = 0, extruder = 0, feed = 0;
  bool relativeMoves = false;      // G91
  bool relativeExtrusion = false;  // M83, or G91
  bool xyPlane = true;             // G17; G18 and G19 leave it
};

enum class Motion { None, Straight, ClockwiseArc, CounterClockwiseArc };

struct CartesianLine {
  Motion motion = Motion::None;
  PathPiece path;  // in the machine's frame, when the line moves the head
  // The extruder distance the line feeds (negative: a retraction), from its E
  // word on a move command, as an amount (relative) or a position (absolute).
  bool extrudes = false;
  bool relativeExtrusion = false;
  double extruderTarget = 0;  // the position the line sends the extruder to
  double filament = 0;
  double zChange = 0;
  bool renamesXY = false;          // a G92 with X or Y words
  const char* refusal = nullptr;   // why the tool must refuse the line, if it must
};

// Reads one trimmed, non-comment line; `words` is scratch space.
CartesianLine readCartesianLine(CartesianMachine& machine, std::string_view line,
                                GcodeWords& words);

}  // namespace physical
