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
#include "converter/conversion_state.h"
#include "converter/exact_path.h"
#include "converter/machine_state.h"
#include "converter/move_kind.h"
#include "converter/move_words.h"
#include "converter/output_buffer.h"
#include "converter/segment_writer.h"

namespace converter {

// The console's empty-word lines: those of `count` more after `before`
// that are among the first hundred; and, once they have ended, how many
// more there were.
void printEmptyWordLines(std::ostream& console, std::uint64_t before, std::uint64_t count);
void endEmptyWordLines(std::ostream& console, std::uint64_t count);

class MoveConverter {
 public:
  MoveConverter(MachineState& state, OutputBuffer& out, std::ostream& console,
                const ConversionOptions& options = {})
      : state_(state), out_(out), console_(console), options_(options), segments_(state, out) {}

  // Handles a trimmed line whose command is `command`. Returns true when it
  // wrote the line's replacement (or dropped it); false leaves the line to
  // be written as it is. Throws std::range_error for a line that cannot be
  // converted.
  bool convert(std::string_view line, LineCommand command, std::int64_t lineNumber);

  // Ends the pass: overrides still in force are reset.
  void finishPass() {
    segments_.finishPass();
    endConsole();
  }

  // Ends the console's run of repeated lines with their count.
  void endConsole();

  // The empty-word lines printed or counted so far; a pass that goes on
  // from another's lines goes on counting from theirs.
  std::uint64_t emptyWordLines() const { return emptyWordLines_; }
  void continueEmptyWordLines(std::uint64_t count) { emptyWordLines_ = count; }

  // What the lines converted so far leave for the next ones (the machine
  // state passed in included), and a start from such a value.
  ConversionState conversionState() const;
  void restore(const ConversionState& state);

  // Only the state the lines leave is wanted, not their text: a straight
  // move that sweeps little about the centre is written as its last
  // segment alone, which leaves what all of them would.
  void followStateOnly() { stateOnly_ = true; }

  // The angle last written on a Y word.
  double lastEmittedAngle() const { return segments_.lastEmittedAngle(); }

  // Where the moves converted so far extruded.
  const ExtrusionExtent& extrusionExtent() const { return segments_.extrusionExtent(); }

 private:
  void readWords(std::string_view line, bool arc, std::int64_t lineNumber);
  void reportEmptyWords(std::size_t count);
  bool convertMove(std::string_view line, std::int64_t lineNumber);
  void followStraightMove(double stepX, double stepY, double stepLength, int n);
  void convertArc(std::string_view line, bool clockwise, std::int64_t lineNumber);
  bool renamePosition(std::string_view line, std::int64_t lineNumber);
  void home(std::string_view line);
  void trackExtruder(const MoveWords& move);
  Point targetOf(const MoveWords& move, std::string_view line, std::int64_t lineNumber) const;
  // Exact mode.
  void convertExact(const MovePath& path, std::string_view line, std::int64_t lineNumber);
  void followModalWords();
  double nextFeed(const ExactPoint& point, std::string_view line, std::int64_t lineNumber);

  MachineState& state_;
  OutputBuffer& out_;
  std::ostream& console_;
  ConversionOptions options_;
  SegmentWriter segments_;
  MoveModes modes_;
  bool otherPlane_ = false;  // G18/G19: arcs are not in XY
  // The file's coordinates plus this offset are the machine's, once a G92
  // has renamed the point.
  bool frameShifted_ = false;
  Point frameOffset_ = {0, 0};
  // A G28 left the printer's head somewhere other than the file's point
  // (it homed the radius or the angle alone): no move can be cut from it.
  bool homedElsewhere_ = false;
  double printerRadius_ = 0, printerAngle_ = 0;  // there, radians
  // Reused from line to line so that a line costs no allocation.
  std::vector<std::string_view> words_;
  MoveWords move_;
  // Exact mode: the move's words less F and Z, which each segment writes;
  // the slicer's modal feed and the one the machine holds (NaN: none yet);
  // Z as the machine holds it.
  SegmentWords exactWords_;
  double slicerFeed_ = NAN;
  double machineFeed_ = NAN;
  double z_ = 0;
  std::uint64_t emptyWordLines_ = 0;  // printed or counted
  bool stateOnly_ = false;
};

}  // namespace converter
