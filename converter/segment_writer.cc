#include "converter/segment_writer.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "converter/centre_compensation.h"
#include "converter/number_text.h"

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// Past this the written angle is brought back into one turn, before the
// machine's Y coordinate loses its fine digits.
constexpr double REBASE_ABOVE_DEGREES = 1000000;
constexpr double FULL_TURN = 360;
// At and beyond this radius speed and flow are both 100.
constexpr double OUTSIDE_EVERY_BAND = 25;
constexpr double HALF_TURN = 180;

void checkWritable(double value, std::int64_t lineNumber, std::string_view line) {
  if (fitsNumberText(value)) return;
  if (!std::isfinite(value)) refuseMove(lineNumber, "segment value is not a finite number", line);
  refuseMove(lineNumber, "segment value too large to write", line);
}

char* writeWord(char* p, char letter, double value) {
  *p++ = letter;
  p += formatFixed10(value, p);
  *p++ = ' ';
  return p;
}

char* writeText(char* p, std::string_view word) {
  if (!word.empty()) std::memcpy(p, word.data(), word.size());  // an empty view may hold no pointer
  p += word.size();
  *p++ = ' ';
  return p;
}

}  // namespace

void refuseMove(std::int64_t lineNumber, const char* reason, std::string_view line) {
  // A line can be megabytes long; its start is enough to find it.
  constexpr std::size_t SHOWN = 80;
  std::string message = "line " + std::to_string(lineNumber) + ": " + reason + ": ";
  message.append(line.substr(0, SHOWN));
  if (line.size() > SHOWN) message += "...";
  throw std::range_error(message);
}

void SegmentWriter::startMove(const SegmentWords& words, int segments, double extruder,
                              MoveModes modes, std::string_view line, std::int64_t lineNumber) {
  words_ = &words;
  modes_ = modes;
  line_ = line;
  lineNumber_ = lineNumber;
  lineBytes_ = words.command.size() + 1;
  for (const CarriedWord& word : words.carried) lineBytes_ += word.text.size() + 1;
  firstSegment_ = true;
  writesExtruder_ = words.extruderSlot >= 0;
  // A negative E is a retraction: applied whole on the first segment.
  retracting_ = writesExtruder_ && extruder < 0;
  retracted_ = false;
  extruder_ = extruder;
  if (!writesExtruder_) {
    stepE_ = 0;
  } else if (modes.relativeExtruder) {
    stepE_ = extruder / segments;  // an amount, shared out
  } else {
    stepE_ = (extruder - state_.lastKnownE) / segments;  // a position, reached in steps
  }
}

double SegmentWriter::nextExtruderValue() const {
  if (!writesExtruder_ || retracted_) return 0;
  if (retracting_) return extruder_;
  return modes_.relativeExtruder ? stepE_ : state_.lastKnownE + stepE_;
}

void SegmentWriter::writeSegment(double x, double y) {
  const double radius = std::sqrt(x * x + y * y);
  const double extruder = nextExtruderValue();
  const double angle = unwrapper_.unwrap(lastEmittedAngle_, std::atan2(y, x) * DEGREES_PER_RADIAN);
  checkWritable(radius, lineNumber_, line_);
  checkWritable(angle, lineNumber_, line_);
  if (writesExtruder_ && !retracted_) checkWritable(extruder, lineNumber_, line_);

  // Outside every band, with both factors back at 100, nothing can change.
  if (radius < OUTSIDE_EVERY_BAND || state_.lastSpeedFactor != 100 || state_.lastFlowFactor != 100)
    writeCentreOverrides(radius, state_, out_);
  // The unwrap only adds turns, so a clockwise pass through angle 0 would
  // come out as almost a whole turn the other way: tell the machine it
  // stands one turn further on, and go the short way from there.
  if (angle - lastEmittedAngle_ > HALF_TURN) writeAngleOrigin(lastEmittedAngle_ + FULL_TURN);
  lastEmittedAngle_ = angle;
  writeLine(radius, angle, retracted_ ? retractedE_ : extruder);
  firstSegment_ = false;

  state_.lastKnownRadius = radius;
  state_.lastKnownAngle = angle;
  state_.lastKnownX = x;
  state_.lastKnownY = y;
  if (retracting_) {
    // The later segments keep the first one's E word as written, or, for
    // an amount, write none.
    retractedE_ = extruder;
    retracted_ = true;
    retracting_ = false;
  }
  if (writesExtruder_ && !modes_.relativeExtruder) state_.lastKnownE = extruder;
}

void SegmentWriter::finishMove(double x, double y) {
  // The exact target replaces the accumulated point, so rounding does not
  // build up from move to move.
  state_.lastKnownRadius = std::sqrt(x * x + y * y);
  state_.lastKnownAngle = std::atan2(y, x) * DEGREES_PER_RADIAN;
  state_.lastKnownX = x;
  state_.lastKnownY = y;
  if (lastEmittedAngle_ > REBASE_ABOVE_DEGREES) {
    // The following angles are unwrapped against the reduced value, so the
    // machine is told that same value: same direction, no extra turn.
    writeAngleOrigin(std::fmod(lastEmittedAngle_, FULL_TURN));
  }
  if (!writesExtruder_) return;
  // The machine's own position moves on by an amount, which an absolute E
  // word after M82 is measured from.
  state_.lastKnownE = modes_.relativeExtruder ? state_.lastKnownE + extruder_ : extruder_;
}

void SegmentWriter::finishPass() { resetCentreOverrides(state_, out_); }

void SegmentWriter::writeAngleOrigin(double angle) {
  lastEmittedAngle_ = angle;
  char* p = out_.reserve(NUMBER_TEXT_CAPACITY + 8);
  char* line = p;
  std::memcpy(p, "G92 Y", 5);
  p += 5;
  p += formatFixed10(angle, p);
  // The machine now holds the angle as it reads it from the line.
  machineAngle_ = wordValue(std::string_view(line + 4, static_cast<std::size_t>(p - line - 4)));
  *p++ = '\n';
  out_.commit(p);
}

// Under relative moves: writes the step from where the machine is to `to`,
// and takes the machine there as it will read the word.
char* SegmentWriter::writeStep(char* p, char letter, double to, double& machine) {
  const double step = to - machine;
  checkWritable(step, lineNumber_, line_);
  char* word = p;
  p = writeWord(p, letter, step);
  // Steps are taken from the written text, so rounding does not build up.
  machine += wordValue(std::string_view(word, static_cast<std::size_t>(p - 1 - word)));
  return p;
}

void SegmentWriter::writeLine(double radius, double angle, double extruder) {
  // Each number word is a letter, a number and a space.
  char* p = out_.reserve(lineBytes_ + 3 * (NUMBER_TEXT_CAPACITY + 2) + 1);
  p = writeText(p, words_->command);
  if (modes_.relativeMoves) {
    p = writeStep(p, 'X', radius, machineRadius_);
    p = writeStep(p, 'Y', angle, machineAngle_);
  } else {
    machineRadius_ = radius;
    machineAngle_ = angle;
    p = writeWord(p, 'X', radius);
    p = writeWord(p, 'Y', angle);
  }
  // An amount already applied is not written again.
  const bool extruderWord = !(retracted_ && modes_.relativeExtruder);
  const int count = static_cast<int>(words_->carried.size());
  for (int k = 0; k < count; ++k) {
    const CarriedWord& word = words_->carried[k];
    if (k == words_->extruderSlot) {
      if (extruderWord) p = writeWord(p, 'E', extruder);
    } else if (firstSegment_ || !word.firstSegmentOnly) {
      p = writeText(p, word.text);
    }
  }
  *p++ = '\n';
  out_.commit(p);
}
