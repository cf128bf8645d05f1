#include "converter/segment_writer.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "bytes/sixteen_bytes.h"
#include "converter/centre_compensation.h"
#include "converter/degrees.h"
#include "converter/move_limits.h"
#include "converter/refusal.h"
#include "format/number_text.h"
#include "words/word_value.h"

namespace converter {

using format::NUMBER_TEXT_CAPACITY;
using format::fitsNumberText;
using format::formatFixed10;
using words::CarriedWord;
using words::MoveModes;
using words::SegmentWords;
using words::wordValue;

using bytes::SixteenBytes;
using bytes::firstSixteenBytes;
using bytes::storeText;

namespace {

// Past this the written angle is brought back into one turn, before the
// machine's Y coordinate loses its fine digits.
constexpr double REBASE_ABOVE_DEGREES = 1000000;

// Readable bytes past every piece of a line text, so that each piece up to
// this long is copied in one fixed-size move.
constexpr std::size_t LINE_TEXT_SLACK = 32;

// The longest text of kept words worth a copy: memory stays within a small
// multiple of the longest line.
constexpr std::size_t LINE_TEXT_LIMIT = 4096;

// Copies a piece of a line text to `to`, which has room for
// LINE_TEXT_SLACK bytes past it: a short piece, the usual, in one fixed-size
// move whose excess the next piece overwrites.
char* copyPiece(char* to, const char* from, std::size_t size) {
  if (size <= LINE_TEXT_SLACK) {
    std::memcpy(to, from, LINE_TEXT_SLACK);
  } else {
    std::memcpy(to, from, size);
  }
  return to + size;
}

// Copies a word of the line: most are a few bytes, for which a call to
// memcpy would cost more than the copy. One of up to 16 goes as two words,
// into the line text's slack past it.
char* appendText(char* p, std::string_view text) {
  const std::size_t n = text.size();
  if (n <= 16) {
    const SixteenBytes bytes = firstSixteenBytes(text.data(), n);
    storeText(p, bytes.low);
    if (n > 8) storeText(p + 8, bytes.high);
  } else {
    std::memcpy(p, text.data(), n);
  }
  return p + n;
}

bool hasFirstSegmentOnlyWord(const SegmentWords& words) {
  for (const CarriedWord& word : words.carried)
    if (word.firstSegmentOnly) return true;
  return false;
}

char* writeNumberWord(char* p, char letter, double value) {
  *p++ = letter;
  p += formatFixed10(value, p);
  *p++ = ' ';
  return p;
}

char* writeWord(char* p, std::string_view word) {
  if (!word.empty()) std::memcpy(p, word.data(), word.size());  // an empty view may hold no pointer
  p += word.size();
  *p++ = ' ';
  return p;
}


}  // namespace

// The segment lines' fixed text, as each word followed by a space: the
// command, X and Y, then the carried words in order with the E word at its
// slot, when `extruderWord`; words applied once only on the first segment.
// `keptBytes` counts the command and the carried words, each with a space.
void SegmentWriter::LineText::build(const SegmentWords& words, std::size_t keptBytes,
                                    bool firstSegment, bool extruderWord) {
  // And "X", " E" and "\n".
  const std::size_t room = keptBytes + 4 + LINE_TEXT_SLACK;
  // It only grows, so that a move costs no allocation and no clearing.
  if (text.size() < room) text.resize(room);
  char* const start = text.data();
  char* p = appendText(start, words.command);
  *p++ = ' ';
  *p++ = 'X';
  head = static_cast<std::size_t>(p - start);
  *p++ = ' ';
  char* extruderAt = nullptr;  // where the E number goes
  const int count = static_cast<int>(words.carried.size());
  for (int k = 0; k < count; ++k) {
    const CarriedWord& word = words.carried[k];
    if (k == words.extruderSlot) {
      if (!extruderWord) continue;
      *p++ = 'E';
      extruderAt = p;
      *p++ = ' ';
    } else if (firstSegment || !word.firstSegmentOnly) {
      p = appendText(p, word.text);
      *p++ = ' ';
    }
  }
  *p++ = '\n';
  extruder = extruderAt != nullptr;
  const char* const afterY = start + head;
  beforeExtruder = static_cast<std::size_t>((extruder ? extruderAt : p) - afterY);
  afterExtruder = extruder ? static_cast<std::size_t>(p - extruderAt) : 0;
  size = static_cast<std::size_t>(p - start);
}

void SegmentWriter::refuseUnwritable(double value) const {
  if (!std::isfinite(value)) refuse(Refusal::SegmentValueNotFinite);
  refuse(Refusal::SegmentValueTooLarge);
}

void SegmentWriter::startMove(const SegmentWords& words, int segments, double extruder, double fromE,
                              MoveModes modes, const words::Line& line, bool writesLines) {
  startLines(modes, line);
  extruder_ = extruder;
  runningE_ = fromE;
  extruderSteps_ = extruderStepsOf(words, extruder, modes);
  if (extruderSteps_ == ExtruderSteps::Amounts) stepE_ = extruder / segments;  // an amount, shared out
  if (extruderSteps_ == ExtruderSteps::Positions) stepE_ = (extruder - fromE) / segments;  // reached in steps
  extruding_ = (extruderSteps_ == ExtruderSteps::Positions || extruderSteps_ == ExtruderSteps::Amounts) &&
               stepE_ > 0;
  laterExtruderWord_ = laterSegmentsWriteExtruder(extruderSteps_, modes);
  words_ = &words;
  if (!writesLines) return;
  const std::size_t keptBytes = keptBytesOf(words);
  wordByWord_ = keptBytes > LINE_TEXT_LIMIT;
  // Refused before a line of it is written.
  if (static_cast<double>(segments) * static_cast<double>(keptBytes + 3 * (NUMBER_TEXT_CAPACITY + 2) + 1) >
      MOVE_OUTPUT_LIMIT)
    refuse(Refusal::MoveOutput);
  lineText_ = &firstLine_;
  if (wordByWord_) {
    laterText_ = &laterLines_;  // only told apart from the first
    // Each number word is a letter, a number and a space.
    lineRoom_ = keptBytes + 3 * (NUMBER_TEXT_CAPACITY + 2) + 1;
    return;
  }
  firstLine_.build(words, keptBytes, true, true);
  laterText_ = &firstLine_;
  if (!laterExtruderWord_ || hasFirstSegmentOnlyWord(words)) {
    laterLines_.build(words, keptBytes, false, laterExtruderWord_);
    laterText_ = &laterLines_;
  }
  // Each number takes at most NUMBER_TEXT_CAPACITY bytes; the text carries
  // the slack of its last copy.
  lineRoom_ = firstLine_.size + LINE_TEXT_SLACK + 3 * NUMBER_TEXT_CAPACITY + 2;
}

char* SegmentWriter::writeStep(char* p, double to, double& machine) {
  const double step = to - machine;
  checkWritable(step);
  const std::size_t length = formatFixed10(step, p);
  // Steps are taken from the written text, so rounding does not build up.
  machine += wordValue(std::string_view(p - 1, length + 1));
  return p + length;
}


// Inlined into writeSegmentLine, its only caller, so that the numbers stay in
// registers between the two.
[[gnu::always_inline]] inline void SegmentWriter::writeLine(double radius, double angle,
                                                            double extruder) {
  if (wordByWord_) {
    writeLineWordByWord(radius, angle, extruder);
    return;
  }
  const LineText& line = *lineText_;
  const char* text = line.text.data();
  char* p = copyPiece(out_.reserve(lineRoom_), text, line.head);
  p = writeRadiusAndAngle(p, radius, angle);
  p = copyPiece(p, text + line.head, line.beforeExtruder);
  if (line.extruder) {
    p += formatFixed10(extruder, p);
    p = copyPiece(p, text + line.head + line.beforeExtruder, line.afterExtruder);
  }
  out_.commit(p);
}

void SegmentWriter::writeLineWordByWord(double radius, double angle, double extruder) {
  char* p = writeWord(out_.reserve(lineRoom_), words_->command);
  *p++ = 'X';
  p = writeRadiusAndAngle(p, radius, angle);
  *p++ = ' ';
  const bool firstSegment = lineText_ == &firstLine_;
  const bool extruderWord = firstSegment || laterExtruderWord_;
  const int count = static_cast<int>(words_->carried.size());
  for (int k = 0; k < count; ++k) {
    const CarriedWord& word = words_->carried[k];
    if (k == words_->extruderSlot) {
      if (extruderWord) p = writeNumberWord(p, 'E', extruder);
    } else if (firstSegment || !word.firstSegmentOnly) {
      p = writeWord(p, word.text);
    }
  }
  *p++ = '\n';
  out_.commit(p);
}

void SegmentWriter::writeSegments(const Point* ends, int count) {
  while (count > 0) {
    const int batch = count < BATCH ? count : BATCH;
    double radii[BATCH], rawAngles[BATCH], angles[BATCH];
    for (int i = 0; i < batch; ++i) {
      const double x = ends[i].x, y = ends[i].y;
      radii[i] = std::sqrt(x * x + y * y);
      rawAngles[i] = std::atan2(y, x) * DEGREES_PER_RADIAN;
    }
    // Each angle is unwrapped against the one written before it, whatever
    // lines come between, so the batch's angles are known before any of
    // its lines is written.
    double lastEmitted = written_.lastEmittedAngle;
    for (int i = 0; i < batch; ++i)
      lastEmitted = angles[i] = unwrapper_.unwrap(lastEmitted, rawAngles[i]);
    for (int i = 0; i < batch; ++i) writeSegmentLine(radii[i], angles[i]);
    // After the lines, whose writing refuses a value that is not finite.
    if (extruding_)
      for (int i = 0; i < batch; ++i) extent_.add(radii[i], rawAngles[i]);
    lastEnd_ = ends[batch - 1];
    lastEndRadius_ = radii[batch - 1];
    written_.bedAngle = rawAngles[batch - 1];
    ends += batch;
    count -= batch;
  }
}

void SegmentWriter::followSegment(const Point& end) {
  const double rawAngle = std::atan2(end.y, end.x) * DEGREES_PER_RADIAN;
  written_.lastEmittedAngle = unwrapper_.unwrap(written_.lastEmittedAngle, rawAngle);
  const double radius = std::sqrt(end.x * end.x + end.y * end.y);
  // Each segment sets the factors for its own radius: the last one's stay.
  if (radius < OUTSIDE_EVERY_BAND || written_.lastSpeedFactor != 100 || written_.lastFlowFactor != 100)
    writeCentreOverrides(radius, written_, out_);
  written_.machineAngle = written_.lastEmittedAngle;
  written_.machineRadius = radius;
  written_.bedAngle = rawAngle;
  lastEnd_ = end;
  lastEndRadius_ = radius;
}

// The state's point, radius and angle are the move's exact target, set by
// finishMove; between its segments nothing reads them.
void SegmentWriter::writeSegmentLine(double radius, double angle) {
  double extruder = 0;  // on the E word, where the line has one
  switch (extruderSteps_) {
    case ExtruderSteps::None: break;
    case ExtruderSteps::Positions:
      extruder = runningE_ + stepE_;
      runningE_ = extruder;
      break;
    case ExtruderSteps::Amounts: extruder = stepE_; break;
    case ExtruderSteps::Whole: extruder = extruder_; break;
  }
  // One test for the three, as the range allows; the refusal names which.
  if (!(fitsNumberText(radius) && fitsNumberText(angle) && fitsNumberText(extruder))) {
    checkWritable(radius);
    checkWritable(angle);
    checkWritable(extruder);
  }

  // Outside every band, with both factors back at the file's own, nothing
  // can change.
  if (radius < OUTSIDE_EVERY_BAND || written_.lastSpeedFactor != written_.fileSpeedFactor ||
      written_.lastFlowFactor != written_.fileFlowFactor)
    writeCentreOverrides(radius, written_, out_);
  // The unwrap only adds turns, so a clockwise pass through angle 0 would
  // come out as almost a whole turn the other way: tell the machine it
  // stands one turn further on, and go the short way from there.
  if (angle - written_.lastEmittedAngle > HALF_TURN_DEGREES) writeAngleOrigin(written_.lastEmittedAngle + TURN_DEGREES);
  written_.lastEmittedAngle = angle;
  writeLine(radius, angle, extruder);
  lineText_ = laterText_;
}

MoveEnd SegmentWriter::finishMove() {
  if (written_.lastEmittedAngle > REBASE_ABOVE_DEGREES) {
    // The following angles are unwrapped against the reduced value, so the
    // machine is told that same value: same direction, no extra turn.
    writeAngleOrigin(std::fmod(written_.lastEmittedAngle, TURN_DEGREES));
  }
  return {written_, lastEnd_, lastEndRadius_};
}


void SegmentWriter::finishPass() { resetCentreOverrides(written_, out_); }

void SegmentWriter::writeAngleOrigin(double angle) {
  written_.lastEmittedAngle = angle;
  char* p = out_.reserve(NUMBER_TEXT_CAPACITY + 8);
  char* line = p;
  std::memcpy(p, "G92 Y", 5);
  p += 5;
  p += formatFixed10(angle, p);
  // The machine now holds the angle as it reads it from the line.
  written_.machineAngle = wordValue(std::string_view(line + 4, static_cast<std::size_t>(p - line - 4)));
  *p++ = '\n';
  out_.commit(p);
}

}  // namespace converter
