// Rewrites the lines that move the head, or change how moves are read: cuts
// straight moves and arcs into short segments written as radius (X) and
// angle (Y), keeps the extruder position current, and follows the modes
// (G90/G91, M82/M83, G17/G18/G19), the position renames (G92) and homing
// (G28).
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "converter/arc.h"
#include "converter/conversion_options.h"
#include "converter/exact_limits.h"
#include "converter/exact_path.h"
#include "converter/machine_state.h"
#include "converter/run_tally.h"
#include "words/move_kind.h"
#include "words/move_words.h"
#include "format/output_buffer.h"
#include "converter/segment_writer.h"

namespace converter {

// The one writer of the machine state: every line's effect on it is made
// here, and the output modes' written side is taken in from them.
class MoveConverter {
 public:
  // `tally` gathers what the run reports at its end; without one, the
  // converter keeps its own.
  MoveConverter(MachineState& state, format::OutputBuffer& out, std::ostream& console,
                const ConversionOptions& options = {}, RunTally* tally = nullptr)
      : state_(state),
        out_(out),
        console_(console),
        options_(options),
        tally_(tally != nullptr ? *tally : ownTally_),
        segments_(out, tally_.extent),
        acceleration_(options.printer),
        turnRate_(options.printer) {}
  MoveConverter(const MoveConverter&) = delete;
  MoveConverter& operator=(const MoveConverter&) = delete;

  // Handles a trimmed line whose command is `command`. Returns true when it
  // wrote the line's replacement (or dropped it); false leaves the line to
  // be written as it is. Throws std::range_error for a line that cannot be
  // converted.
  bool convert(std::string_view line, words::LineCommand command, std::int64_t lineNumber);

  // Exact mode, a line starting "M20" (M204, M201): true when it was taken
  // in and is not to be written as it is.
  bool readAcceleration(std::string_view line) { return acceleration_.readLine(line); }
  // Exact mode, a comment line: it may name the firmware's flavour.
  void readComment(std::string_view line) { acceleration_.readComment(line); }
  // A "; bed_shape = " comment line: the slicer's bed.
  void readBed(std::string_view line) { readBedShape(line, tally_.bed); }
  const BedShape& bed() const { return tally_.bed; }

  // Ends the pass: overrides still in force are reset, and the planned
  // acceleration given back.
  void finishPass();

  // "G92 " and "E0" on a line: the extruder position is 0.
  void resetExtruder() { state_.lastKnownE = 0; }

  // Ends the console's run of repeated lines with their count.
  void endConsole();

  // The angle last written on a Y word.
  double lastEmittedAngle() const { return state_.written.lastEmittedAngle; }

  // Where the moves converted so far extruded.
  const ExtrusionExtent& extrusionExtent() const { return tally_.extent; }

 private:
  void readWords(std::string_view line, bool arc, std::int64_t lineNumber);
  void reportEmptyWords(std::size_t count);
  bool convertMove(std::string_view line, std::int64_t lineNumber);
  void convertArc(std::string_view line, bool clockwise, std::int64_t lineNumber);
  bool renamePosition(std::string_view line, std::int64_t lineNumber);
  void home(std::string_view line);
  void trackExtruder(const words::MoveWords& move);
  Point targetOf(const words::MoveWords& move, std::string_view line, std::int64_t lineNumber) const;
  void endMoveAt(Point target);
  // Exact mode.
  void convertExact(const MovePath& path, std::string_view line, std::int64_t lineNumber);
  void followModalWords();
  double nextFeed(const ExactPoint& point, const SegmentShape& shape, double& inForce, std::string_view line,
                  std::int64_t lineNumber);
  void refuseBeyondBed(const MovePath& path, std::string_view line, std::int64_t lineNumber) const;

  MachineState& state_;
  format::OutputBuffer& out_;
  std::ostream& console_;
  ConversionOptions options_;
  RunTally ownTally_;
  RunTally& tally_;
  SegmentWriter segments_;
  // Reused from line to line so that a line costs no allocation.
  std::vector<std::string_view> words_;
  words::MoveWords move_;
  // Exact mode: the move's words less F and Z, which each segment writes.
  words::SegmentWords exactWords_;
  // Exact mode with --accel and the turntable's limits. (Cross-line state
  // kept here until the output modes' interface holds it.)
  AccelerationPlan acceleration_;
  TurnRateLimit turnRate_;
};

}  // namespace converter
