// Holds a conversion's output to its input as the two machines that run them
// see them: the Cartesian machine the input was sliced for, and the polar
// printer that runs the output. For every input line in turn:
// - a move (as the shared classification says) comes out as its segment
//   lines, n = trunc(3 × length), at least 1; each written point lies on the
//   line's path (on the arc for arcs), in order, the last at its target; the
//   filament the segments feed adds up to the line's and is shared along the
//   path; Z and the feed rate are the line's; the line's other words are
//   carried; no step turns the bed more than half a turn; the speed and flow
//   overrides in force are the radius band's;
// - any other line comes out trimmed and unchanged (a G92 without its X and Y
//   words, or dropped when nothing else is left), and feeds what it fed;
// and over the file: the header first, the filament fed in total equal to the
// input's, the overrides back at 100 at the end, every written number finite,
// a re-base (G92 Y) after a move that leaves the angle above 1,000,000, and no
// re-base that turns the bed.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "machine/segment_demand.h"
#include "tests/physical/motion_figures.h"

namespace physical {

enum class Fault {
  Header,          // the five header lines
  LineChanged,     // a line that is not a move did not come out as it went in
  Classification,  // the shared move classification and the line's meaning disagree
  Refusal,         // a line that the tool must refuse was converted
  Segments,        // a move's segment lines: their count, or another line among them
  OffPath,         // a written point away from its input line's path
  OffTarget,       // a move's last point away from its target
  Backwards,       // a written point behind the one before it on the path
  Filament,        // the filament a line feeds
  FilamentShare,   // how a line's filament is shared along its path
  OtherAxes,       // Z or the feed rate of a segment
  CarriedWords,    // the move's other words not on a segment line as they were
  NotFinite,       // a written number that is not finite
  AngleStep,       // a step of more than half a turn between two written angles
  NegativeAngle,   // a written angle below 0
  Rebase,          // a G92 Y that turns the bed, or none above 1,000,000
  Override,        // a speed or flow factor in force that is not the radius band's
  FactorAtEnd,     // the file ends with a factor other than 100
  ExtraOutput,     // output lines that no input line accounts for
  FilamentTotal,   // the filament fed over the whole file
  Acceleration,    // the head's acceleration off the planned one (exact mode with --accel)
  TurnRate,        // a segment turning the bed faster than --max-turn-rate
};

struct Failure {
  Fault fault;
  std::size_t line;     // in the input, counted from 1; 0 for the file as a whole
  std::string message;  // what is wrong, with the input line's text
};

struct CheckFigures {
  std::size_t straightMoves = 0, arcs = 0, segments = 0, rebases = 0;
  double largestDistance = 0;     // of a written point from its line's path
  double largestTargetMiss = 0;   // of a move's last point from its target
  double largestFilamentMiss = 0; // of a line's filament
  double largestShareMiss = 0;    // of a segment's filament from its share by length
  // Of the head from its line's path halfway between two written points: the
  // printer moves radius and angle together, so it sweeps off the straight
  // chord between the points (measured, not checked).
  double largestSwing = 0;
  // Sampled along each segment: the head's largest distance from the path,
  // and the head's speed over the slicer's, smallest and largest (exact mode).
  double largestBow = 0;
  double slowest = INFINITY, fastest = 0;
  MotionFigures motion;
  // What the segments ask of the machine: the head's acceleration over the
  // planned one (where both are known), the fastest turns.
  machine::DemandFigures demand;
  double filamentIn = 0, filamentOut = 0;  // net extruder distance over the file
  double extrudedIn = 0, extrudedOut = 0;  // of the lines that feed forwards
  double fedWithFlow = 0;         // the output's, with the flow factor in force applied
};

struct CheckReport {
  std::vector<Failure> failures;  // the first ones
  std::size_t failureCount = 0;
  CheckFigures figures;
  bool passed() const { return failureCount == 0; }
};

struct CheckOptions {
  std::size_t keptFailures = 20;
  // The output of exact mode (--exact): segments placed by the path, so
  // their count is not checked; every segment's head path within
  // `tolerance` of the line's path and its speed within 3 % of the slicer's
  // all along; Z shared along the path; no radius bands.
  bool exact = false;
  double tolerance = 0.01;
  // The output was written with --keep-comments: each comment line is there,
  // trimmed, where the input has it.
  bool keptComments = false;
  // The printer's facts it was converted with (exact mode): the header has
  // its options line; with `acceleration` (--accel) the tool writes M204
  // lines, takes the input's in, and the head accelerates within 10 % of the
  // planned value at p5-p95; with `maxTurnRate` no segment turns the bed
  // faster, and a segment at that rate may run the head below the
  // slicer's speed.
  bool optionsLine = false;
  double acceleration = NAN;
  double maxTurnRate = NAN;
};

CheckReport checkConversion(std::string_view input, std::string_view output,
                            const CheckOptions& options = {});

// All the report's kept failures, one a line.
std::string describeFailures(const CheckReport& report);

}  // namespace physical
