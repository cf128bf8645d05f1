// Rewrites the lines that move the head, or change how moves are read: cuts
// straight moves and arcs into short segments written as radius (X) and
// angle (Y), keeps the extruder position current, and follows the modes
// (G90/G91, M82/M83, G17/G18/G19), the position renames (G92) and homing
// (G28).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "converter/arc.h"
#include "converter/conversion_options.h"
#include "converter/exact_limits.h"
#include "converter/machine_state.h"
#include "converter/output_mode.h"
#include "converter/run_tally.h"
#include "format/output_buffer.h"
#include "words/line.h"
#include "words/move_kind.h"
#include "words/move_words.h"

namespace converter {

// The console's empty-word lines: those of `count` more after `before`
// that are among the first hundred; and, once they have ended, how many
// more there were.
void printEmptyWordLines(std::ostream& console, std::uint64_t before, std::uint64_t count);
void endEmptyWordLines(std::ostream& console, std::uint64_t count);

// The one writer of the machine state: the file's rules (modes, renames,
// homing, where each move goes) are followed here, and the output mode's
// written side is taken in from it.
class MoveConverter {
 public:
  // `tally` gathers what the run reports at its end; without one, the
  // converter keeps its own.
  MoveConverter(MachineState& state, format::OutputBuffer& out, std::ostream& console,
                const ConversionOptions& options = {}, RunTally* tally = nullptr,
                OutputWanted wanted = OutputWanted::lines);
  MoveConverter(const MoveConverter&) = delete;
  MoveConverter& operator=(const MoveConverter&) = delete;

  // Handles a trimmed line whose command is `command`. Returns true when it
  // wrote the line's replacement (or dropped it); false leaves the line to
  // be written as it is. Throws std::range_error for a line that cannot be
  // converted.
  bool convert(const words::Line& line, words::LineCommand command);

  // Exact mode with --accel, a line starting "M20" (M204, M201): true when
  // it was taken in and is not to be written as it is.
  bool readAcceleration(std::string_view line) {
    return readAccelerationLine(line, printer_.accel, state_.acceleration, words_);
  }
  // Exact mode, a comment line: it may name the firmware's flavour.
  void readComment(std::string_view line) { readFlavourComment(line, state_.acceleration); }
  // A "; bed_shape = " comment line: the slicer's bed.
  void readBed(std::string_view line) { readBedShape(line, tally_.bed); }
  const BedShape& bed() const { return tally_.bed; }

  // Ends the pass: overrides still in force are reset, the planned
  // acceleration given back, and what the turntable's limit cost shown.
  void finishPass();

  // Ends the console's run of repeated lines with their count.
  void endConsole();

  // Completes the state where a pass that only follows it has left a part
  // to be worked out when read.
  void settleState();

  // The angle last written on a Y word.
  double lastEmittedAngle() const { return state_.written.lastEmittedAngle; }

  // Where the moves converted so far extruded.
  const ExtrusionExtent& extrusionExtent() const { return tally_.extent; }
  std::uint64_t movesWithoutFeed() const { return tally_.movesWithoutFeed; }

 private:
  void readWords(const words::Line& line, bool arc);
  void reportEmptyWords(std::size_t count);
  bool convertMove(const words::Line& line);
  void convertArc(const words::Line& line, bool clockwise);
  bool renamePosition(const words::Line& line);
  void home(std::string_view line);
  void takeFileFactor(const words::Line& line, double& fileFactor, double& printerFactor);
  Point targetOf(const words::MoveWords& move, const words::Line& line) const;
  Move moveOf(const words::Line& line, const MovePath& path);
  void writeMove(const Move& move);
  void followExtruderAndZ();
  void refuseBeyondBed(const MovePath& path, const words::Line& line) const;

  MachineState& state_;
  format::OutputBuffer& out_;
  std::ostream& console_;
  RunTally ownTally_;
  RunTally& tally_;
  std::unique_ptr<OutputMode> mode_;
  PrinterFacts printer_;
  OutputWanted wanted_;
  bool angleOwed_ = false;  // lastKnownAngle is the point's, not yet worked out
  // Reused from line to line so that a line costs no allocation.
  std::vector<std::string_view> words_;
  words::MoveWords move_;
};

}  // namespace converter
