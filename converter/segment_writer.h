// Writes the segment lines of one move, whatever its shape: each segment end
// becomes a radius on X and an unwrapped angle on Y, with its share of the
// extrusion and the centre overrides it calls for. Straight moves and arcs
// feed it their segment end points.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "converter/angle_unwrap.h"
#include "converter/arc.h"
#include "converter/conversion_state.h"
#include "converter/extrusion_extent.h"
#include "converter/machine_state.h"
#include "converter/output_buffer.h"
#include "converter/segment_words.h"

namespace converter {

class SegmentWriter {
 public:
  SegmentWriter(MachineState& state, OutputBuffer& out) : state_(state), out_(out) {}
  // It points into itself, at the line text of the move being written.
  SegmentWriter(const SegmentWriter&) = delete;
  SegmentWriter& operator=(const SegmentWriter&) = delete;

  // Starts a move of `segments` segments (at least 1) whose E word, if any,
  // holds `extruder`. `line` and `lineNumber` name the move in refusals.
  // Without `writesLines` only followSegments may follow.
  void startMove(const SegmentWords& words, int segments, double extruder, MoveModes modes,
                 std::string_view line, std::int64_t lineNumber, bool writesLines = true);

  // Takes the state the next segment of an absolute move, ending at `end`,
  // leaves, writing no line: its angle unwrapped against the last (a "G92 Y"
  // written before it leaves nothing once its own angle is written), the
  // factors and the machine's point its own.
  void followSegment(const Point& end);

  // Writes the next segment, ending at the Cartesian point (x, y).
  void writeSegment(double x, double y) {
    const Point end = {x, y};
    writeSegments(&end, 1);
  }

  // Writes the next `count` segments, ending at `ends` in turn. The radii,
  // arc tangents and unwrapped angles of a batch are worked out before its
  // lines are written, so that the processor overlaps them.
  void writeSegments(const Point* ends, int count);

  // The most segment ends worth passing at once.
  static constexpr int BATCH = 16;

  // Exact mode: starts a move whose segments end at fractions of its path;
  // a Z word, when `hasZ`, holds the position `zStart` + the rise so far, or
  // under relative moves the step since the last line.
  void startExactMove(const SegmentWords& words, double extruder, MoveModes modes, bool hasZ,
                      double zStart, std::string_view line, std::int64_t lineNumber);

  // Exact mode: writes the next segment, ending at `radius` and the raw
  // angle `angle`, `fraction` of the way along the move's path, with Z at
  // `z` (the rise so far under relative moves) and the feed `feed` when it is
  // not NaN. A turn in place carries no E word.
  void writeExactSegment(double radius, double angle, double fraction, bool turn, double z, double feed);

  // Writes "G1 F" and `feed`, to a tenth, as a line of its own.
  void writeFeedLine(double feed);

  // The raw angle of the last point written, the angle the bed stands at
  // (in exact mode also at the centre, where the point gives none).
  double lastRawAngle() const { return lastEndAngle_; }

  // Ends the move at its exact target (x, y): the state takes the target,
  // not the last segment's rounded end, and the angle is re-based when it
  // has grown too large.
  void finishMove(double x, double y);

  // Ends the pass: the speed and flow factors go back to 100, so that the
  // next print does not start with this one's overrides.
  void finishPass();

  // The angle last written on a Y word.
  double lastEmittedAngle() const { return lastEmittedAngle_; }

  // Where the segments written so far extruded.
  const ExtrusionExtent& extrusionExtent() const { return extent_; }

  // G28 homed the printer's radius (X) or angle (Y) to 0: the next lines
  // are written from there.
  void home(bool radius, bool angle);

  // What the lines written so far leave for the next ones, and a start
  // from such a value.
  SegmentState segmentState() const {
    return {lastEmittedAngle_, machineRadius_, machineAngle_, lastEndAngle_};
  }
  void restore(const SegmentState& state) {
    lastEmittedAngle_ = state.lastEmittedAngle;
    machineRadius_ = state.machineRadius;
    machineAngle_ = state.machineAngle;
    lastEndAngle_ = state.lastRawAngle;
  }

 private:
  // The fixed text of a move's segment lines around their numbers, so that a
  // line is a few short copies between the numbers: the command and " X", the
  // radius, " Y", the angle, then the carried words up to the E word and its
  // letter (or to the line's end), the E number, and the rest of the line.
  struct LineText {
    std::vector<char> text;  // the pieces in that order, then LINE_TEXT_SLACK bytes or more
    std::size_t size = 0;    // of the pieces
    std::size_t head = 0;            // "G1 X"
    std::size_t beforeExtruder = 0;  // " F1800 E", or " F1800 \n" without an E word
    std::size_t afterExtruder = 0;   // " ; note \n"
    bool extruder = false;           // an E number goes between the last two

    // The text of `words`, whose command and carried words take `keptBytes`
    // with a space each; words applied once only for the first segment, the
    // E word only with `extruderWord`.
    void build(const SegmentWords& words, std::size_t keptBytes, bool firstSegment,
               bool extruderWord);
  };

  // `angle` is unwrapped already.
  void writeSegmentLine(double radius, double angle);
  void writeLine(double radius, double angle, double extruder);
  void writeLineWordByWord(double radius, double angle, double extruder);
  char* writeRadiusAndAngle(char* p, double radius, double angle);
  char* writeStep(char* p, double to, double& machine);
  // Writes "G92 Y" with `angle`: the machine's angle coordinate is renamed,
  // the direction stays.
  void writeAngleOrigin(double angle);
  void writeExactLine(double radius, double angle, const double* extruder, double z, double feed);

  MachineState& state_;
  OutputBuffer& out_;
  AngleUnwrapper unwrapper_;
  double lastEmittedAngle_ = 0;
  // What the machine holds after the lines written so far: relative moves
  // are written as steps from these.
  double machineRadius_ = 0;
  double machineAngle_ = 0;

  // The move being written.
  MoveModes modes_;
  std::string_view line_;
  std::int64_t lineNumber_ = 0;
  // The first segment's line text, and the later ones' where they differ
  // (a step applied once, an amount not written again).
  LineText firstLine_, laterLines_;
  const LineText* lineText_ = &firstLine_;
  const LineText* laterText_ = &firstLine_;
  std::size_t lineRoom_ = 0;  // room a segment line may take while written
  // A move whose kept words are too long to copy (a huge comment) is
  // written from them a word at a time instead.
  const SegmentWords* words_ = nullptr;
  bool wordByWord_ = false;
  bool laterExtruderWord_ = true;  // false: an amount applied is not written again
  // What each segment line's E word carries.
  enum class ExtruderSteps {
    None,       // no E word
    Positions,  // the running position, a step further each segment
    Amounts,    // an equal share of the amount
    Whole,      // a retraction: the line's own value, applied on the first
  };
  ExtruderSteps extruderSteps_ = ExtruderSteps::None;
  double extruder_ = 0;  // the line's E value
  double stepE_ = 0;
  bool extruding_ = false;  // the move's segments feed filament
  ExtrusionExtent extent_;
  double runningE_ = 0;  // the position the last segment line reached
  // Exact mode: the move's start position of E, the share done, Z.
  double startE_ = 0;
  double doneFraction_ = 0;
  bool hasZ_ = false;
  double machineZ_ = 0;  // under relative moves: the rise the lines have made
  // The last segment's end, its radius and its raw angle.
  Point lastEnd_ = {NAN, NAN};
  double lastEndRadius_ = 0;
  double lastEndAngle_ = 0;
};

// Exact mode writes a feed to a tenth, finer than firmware runs it, and a
// slow one to four or five significant digits: to this many decimals.
inline int feedDecimals(double feed) {
  const double size = std::fabs(feed);
  return size >= 100 ? 1 : size >= 10 ? 2 : size >= 1 ? 3 : 5;
}
constexpr double FEED_SCALES[] = {1, 10, 100, 1000, 10000, 100000};

// A feed as exact mode writes it.
inline double writtenFeed(double feed) {
  const double scale = FEED_SCALES[feedDecimals(feed)];
  return std::round(feed * scale) / scale;
}

}  // namespace converter
