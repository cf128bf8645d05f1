#include "converter/segment_writer.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "converter/angle_unwrap.h"
#include "converter/centre_compensation.h"
#include "converter/number_text.h"

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// Past this the written angle is brought back into one turn, before the
// machine's Y coordinate loses its fine digits.
constexpr double REBASE_ABOVE_DEGREES = 1000000;

void checkWritable(double value, std::int64_t lineNumber, std::string_view line) {
  if (!std::isfinite(value)) refuseMove(lineNumber, "segment value is not a finite number", line);
  if (!fitsNumberText(value)) refuseMove(lineNumber, "segment value too large to write", line);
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
                              std::string_view line, std::int64_t lineNumber) {
  words_ = &words;
  line_ = line;
  lineNumber_ = lineNumber;
  lineBytes_ = words.command.size() + 1;
  for (std::string_view word : words.carried) lineBytes_ += word.size() + 1;
  writesExtruder_ = words.extruderSlot >= 0;
  retracting_ = writesExtruder_ && extruder < 0;
  retracted_ = false;
  savedE_ = extruder;
  stepE_ = writesExtruder_ ? (extruder - state_.lastKnownE) / segments : 0;
  // A retraction is applied whole on the first segment.
  if (retracting_) stepE_ = extruder;
}

double SegmentWriter::nextExtruderPosition() const {
  return writesExtruder_ && !retracted_ ? state_.lastKnownE + stepE_ : 0;
}

void SegmentWriter::writeSegment(double x, double y) {
  const double radius = std::sqrt(x * x + y * y);
  const double extruder = nextExtruderPosition();
  const double angle = unwrapAngle(lastEmittedAngle_, std::atan2(y, x) * DEGREES_PER_RADIAN);
  checkWritable(radius, lineNumber_, line_);
  checkWritable(angle, lineNumber_, line_);
  if (writesExtruder_ && !retracted_) checkWritable(extruder, lineNumber_, line_);
  lastEmittedAngle_ = angle;

  writeCentreOverrides(radius, state_, out_);
  writeLine(radius, angle, retracted_ ? retractedE_ : extruder);

  state_.lastKnownRadius = radius;
  state_.lastKnownAngle = angle;
  state_.lastKnownX = x;
  state_.lastKnownY = y;
  if (extruder > 0) state_.lastKnownE = extruder;
  if (retracting_) {
    // The later segments keep the first one's E word as written.
    retractedE_ = extruder;
    retracted_ = true;
    retracting_ = false;
    state_.lastKnownE = 0;
    savedE_ = 0;
  }
}

void SegmentWriter::finishMove(double x, double y) {
  // The exact target replaces the accumulated point, so rounding does not
  // build up from move to move.
  state_.lastKnownRadius = std::sqrt(x * x + y * y);
  state_.lastKnownAngle = std::atan2(y, x) * DEGREES_PER_RADIAN;
  state_.lastKnownX = x;
  state_.lastKnownY = y;
  rebaseAngleIfLarge();
  if (state_.lastKnownE > 0 && savedE_ > 0) state_.lastKnownE = savedE_;
}

void SegmentWriter::rebaseAngleIfLarge() {
  if (!(lastEmittedAngle_ > REBASE_ABOVE_DEGREES)) return;
  // The following angles are unwrapped against the reduced value, so the
  // machine is told that same value: same direction, no extra turn.
  lastEmittedAngle_ = std::fmod(lastEmittedAngle_, 360);
  char* p = out_.reserve(NUMBER_TEXT_CAPACITY + 8);
  std::memcpy(p, "G92 Y", 5);
  p += 5;
  p += formatFixed10(lastEmittedAngle_, p);
  *p++ = '\n';
  out_.commit(p);
}

void SegmentWriter::writeLine(double radius, double angle, double extruder) {
  // Each number word is a letter, a number and a space.
  char* p = out_.reserve(lineBytes_ + 3 * (NUMBER_TEXT_CAPACITY + 2) + 1);
  p = writeText(p, words_->command);
  p = writeWord(p, 'X', radius);
  p = writeWord(p, 'Y', angle);
  const int count = static_cast<int>(words_->carried.size());
  for (int k = 0; k < count; ++k) {
    if (k == words_->extruderSlot) {
      p = writeWord(p, 'E', extruder);
    } else {
      p = writeText(p, words_->carried[k]);
    }
  }
  *p++ = '\n';
  out_.commit(p);
}
