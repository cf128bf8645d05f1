// An input file as the Cartesian machine it was sliced for runs it, line by
// line (machine/firmware.h): where the head goes, in the machine's frame,
// how much filament each line feeds, and what the converter must refuse.
#pragma once

#include <string_view>

#include "machine/firmware.h"
#include "machine/path_distance.h"

namespace physical {

using machine::Nearest;
using machine::PathPiece;
using machine::Point;

struct CartesianMachine {
  machine::Firmware firmware;
  machine::GcodeLine line;  // the last line read, as the converter reads it
};

enum class Motion { None, Straight, ClockwiseArc, CounterClockwiseArc };

struct CartesianLine {
  Motion motion = Motion::None;
  // In the machine's frame, when the line moves the head: straight, or an
  // arc in the converter's blended form, which the converter's segments
  // follow.
  PathPiece path;
  machine::Motion run;  // the move as the firmware runs it, for its time
  // The extruder distance the line feeds (negative: a retraction), from its E
  // word on a move command, as an amount (relative) or a position (absolute).
  bool extrudes = false;
  bool relativeExtrusion = false;
  double extruderTarget = 0;  // the position the line sends the extruder to
  double filament = 0;
  double zChange = 0;
  bool renamesXY = false;         // a G92 with X or Y words
  bool homesXY = false;           // a G28 that homes X or Y
  const char* refusal = nullptr;  // why the converter must refuse the line, if it must
};

// Reads one trimmed, non-comment line.
CartesianLine readCartesianLine(CartesianMachine& machine, std::string_view line);

}  // namespace physical
