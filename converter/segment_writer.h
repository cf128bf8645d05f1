// Writes the segment lines of one move, whatever its shape: each segment end
// becomes a radius on X and an unwrapped angle on Y, with its share of the
// extrusion and the centre overrides it calls for. The default mode feeds it
// the segment end points of its straight moves and arcs; exact mode writes
// lines of its own shape from its pieces (the unwrap, the renamed angle, the
// radius and angle words, steps).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "converter/angle_unwrap.h"
#include "converter/arc.h"
#include "converter/degrees.h"
#include "converter/extrusion_extent.h"
#include "converter/machine_state.h"
#include "converter/output_mode.h"
#include "converter/refusal.h"
#include "format/number_text.h"
#include "format/output_buffer.h"
#include "words/line.h"
#include "words/segment_words.h"

namespace converter {

// What each segment line's E word carries.
enum class ExtruderSteps {
  None,       // no E word
  Positions,  // the running position, a step further each segment
  Amounts,    // an equal share of the amount
  Whole,      // a retraction: the line's own value, applied on the first
};

// A negative E is a retraction: applied whole on the first segment, and the
// later segments keep the first one's E word as written, or, for an amount,
// write none.
inline ExtruderSteps extruderStepsOf(const words::SegmentWords& words, double extruder, words::MoveModes modes) {
  if (words.extruderSlot < 0) return ExtruderSteps::None;
  if (extruder < 0) return ExtruderSteps::Whole;
  return modes.relativeExtruder ? ExtruderSteps::Amounts : ExtruderSteps::Positions;
}

// An amount already applied is not written again on the later segments.
inline bool laterSegmentsWriteExtruder(ExtruderSteps steps, words::MoveModes modes) {
  return !(steps == ExtruderSteps::Whole && modes.relativeExtruder);
}

class SegmentWriter {
 public:
  // Segments that extrude are added to `extent`.
  SegmentWriter(format::OutputBuffer& out, ExtrusionExtent& extent) : out_(out), extent_(extent) {}
  // It points into itself, at the line text of the move being written.
  SegmentWriter(const SegmentWriter&) = delete;
  SegmentWriter& operator=(const SegmentWriter&) = delete;

  // The lines that follow are written from what `written` says the printer
  // holds; written() is what they leave it holding.
  void begin(const WrittenState& written) { written_ = written; }
  const WrittenState& written() const { return written_; }

  // Starts a move of `segments` segments (at least 1) whose E word, if any,
  // holds `extruder`, from the extruder position `fromE`. `line` names the
  // move in refusals.
  // Without `writesLines` only followSegment may follow.
  void startMove(const words::SegmentWords& words, int segments, double extruder, double fromE,
                 words::MoveModes modes, const words::Line& line, bool writesLines = true);

  // Takes the state the next segment of an absolute move, ending at `end`,
  // leaves, writing no line: its angle unwrapped against the last (a "G92 Y"
  // written before it leaves nothing once its own angle is written), the
  // factors and the printer's point its own.
  void followSegment(const Point& end);

  // The last segment written, in this pass, ended within a billionth of
  // its radius of `point`, at least a thousandth from the centre: the bed
  // stands at its angle, up to rounding.
  bool lastEndIsNear(const Point& point) const {
    const double dx = point.x - lastEnd_.x, dy = point.y - lastEnd_.y;
    const double radius = std::sqrt(point.x * point.x + point.y * point.y);
    return radius >= 1e-3 && std::sqrt(dx * dx + dy * dy) <= 1e-9 * radius;
  }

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

  // Ends the move: the angle is re-based when it has grown too large.
  MoveEnd finishMove();

  // Ends the pass: the speed and flow factors go back to 100, so that the
  // next print does not start with this one's overrides.
  void finishPass();

  // Pieces for segment lines of another shape (exact mode's). Starts lines
  // read under `modes`, quoting `line` in refusals.
  void startLines(words::MoveModes modes, const words::Line& line) {
    modes_ = modes;
    line_ = line;
  }
  // The angle `rawAngle` (degrees, in [-180, 180]) unwrapped against the
  // one last written.
  double unwrap(double rawAngle) { return unwrapper_.unwrap(written_.lastEmittedAngle, rawAngle); }
  // The segment about to be written ends at the unwrapped `angle`, the raw
  // `rawAngle`: renames the angle first where it would step back.
  void emitAngle(double angle, double rawAngle) {
    if (angle - written_.lastEmittedAngle > HALF_TURN_DEGREES) writeAngleOrigin(written_.lastEmittedAngle + TURN_DEGREES);
    written_.lastEmittedAngle = angle;
    written_.bedAngle = rawAngle;
  }
  // Writes the radius after its X, then " Y" and the angle: the values
  // themselves, or under relative moves the steps to them.
  [[gnu::always_inline]] char* writeRadiusAndAngle(char* p, double radius, double angle) {
    if (modes_.relativeMoves) {
      p = writeStep(p, radius, written_.machineRadius);
      std::memcpy(p, " Y", 2);
      return writeStep(p + 2, angle, written_.machineAngle);
    }
    written_.machineRadius = radius;
    written_.machineAngle = angle;
    p += format::formatFixed10(radius, p);
    std::memcpy(p, " Y", 2);
    p += 2;
    return p + format::formatFixed10(angle, p);
  }
  // Under relative moves: writes the step from where the printer is to `to`
  // after its letter at p[-1], and takes the printer there as it will read
  // the word.
  char* writeStep(char* p, double to, double& machine);
  // Refuses a value that is not finite or too large to write.
  void checkWritable(double value) const {
    if (!format::fitsNumberText(value)) refuseUnwritable(value);
  }
  [[noreturn]] void refuse(Refusal refusal) const { refuseMove(line_, refusal); }
  format::OutputBuffer& out() { return out_; }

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
    void build(const words::SegmentWords& words, std::size_t keptBytes, bool firstSegment,
               bool extruderWord);
  };

  // `angle` is unwrapped already.
  void writeSegmentLine(double radius, double angle);
  void writeLine(double radius, double angle, double extruder);
  void writeLineWordByWord(double radius, double angle, double extruder);
  [[noreturn]] void refuseUnwritable(double value) const;
  // Writes "G92 Y" with `angle`: the printer's angle coordinate is renamed,
  // the direction stays.
  void writeAngleOrigin(double angle);

  format::OutputBuffer& out_;
  ExtrusionExtent& extent_;
  // A cache of the turns last found: it makes no byte of the output, so it
  // is no part of the state.
  AngleUnwrapper unwrapper_;
  WrittenState written_;

  // The move being written.
  words::MoveModes modes_;
  words::Line line_;
  // The first segment's line text, and the later ones' where they differ
  // (a step applied once, an amount not written again).
  LineText firstLine_, laterLines_;
  const LineText* lineText_ = &firstLine_;
  const LineText* laterText_ = &firstLine_;
  std::size_t lineRoom_ = 0;  // room a segment line may take while written
  // A move whose kept words are too long to copy (a huge comment) is
  // written from them a word at a time instead.
  const words::SegmentWords* words_ = nullptr;
  bool wordByWord_ = false;
  bool laterExtruderWord_ = true;  // false: an amount applied is not written again
  ExtruderSteps extruderSteps_ = ExtruderSteps::None;
  double extruder_ = 0;  // the line's E value
  double stepE_ = 0;
  bool extruding_ = false;  // the move's segments feed filament
  double runningE_ = 0;  // the position the last segment line reached
  // The last segment's end and its radius (its raw angle is the bed's).
  Point lastEnd_ = {NAN, NAN};
  double lastEndRadius_ = 0;
};

}  // namespace converter
