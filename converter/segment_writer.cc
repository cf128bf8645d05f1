#include "converter/segment_writer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "converter/centre_compensation.h"
#include "converter/degrees.h"
#include "converter/number_text.h"
#include "converter/refusal.h"
#include "words/sixteen_bytes.h"

namespace converter {

using words::SixteenBytes;
using words::firstSixteenBytes;
using words::storeText;

namespace {

// Past this the written angle is brought back into one turn, before the
// machine's Y coordinate loses its fine digits.
constexpr double REBASE_ABOVE_DEGREES = 1000000;
constexpr double FULL_TURN = 360;
constexpr double HALF_TURN = 180;
// Feeds are written as whole tenths in 64 bits.
constexpr double FEED_LIMIT = 1e15;

// Readable bytes past every piece of a line text, so that each piece up to
// this long is copied in one fixed-size move.
constexpr std::size_t LINE_TEXT_SLACK = 32;

// The longest text of kept words worth a copy: memory stays within a small
// multiple of the longest line.
constexpr std::size_t LINE_TEXT_LIMIT = 4096;

void checkWritable(double value, std::int64_t lineNumber, std::string_view line) {
  if (fitsNumberText(value)) return;
  if (!std::isfinite(value)) refuseMove(lineNumber, "segment value is not a finite number", line);
  refuseMove(lineNumber, "segment value too large to write", line);
}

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


char* writeWordText(char* p, std::string_view word) {
  *p++ = ' ';
  if (!word.empty()) std::memcpy(p, word.data(), word.size());
  return p + word.size();
}

// " F" and the feed to its decimals (feedDecimals), without trailing zeros.
char* writeFeed(char* p, double feed) {
  const int decimals = feedDecimals(feed);
  const long long scale = static_cast<long long>(FEED_SCALES[decimals]);
  long long steps = std::llround(feed * FEED_SCALES[decimals]);
  std::memcpy(p, " F", 2);
  p += 2;
  if (steps < 0) *p++ = '-', steps = -steps;
  p = std::to_chars(p, p + 24, steps / scale).ptr;
  long long fraction = steps % scale;
  if (fraction == 0) return p;
  *p++ = '.';
  for (long long digit = scale / 10; fraction != 0; digit /= 10) {
    *p++ = static_cast<char>('0' + fraction / digit);
    fraction %= digit;
  }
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

void SegmentWriter::startMove(const SegmentWords& words, int segments, double extruder,
                              MoveModes modes, std::string_view line, std::int64_t lineNumber,
                              bool writesLines) {
  modes_ = modes;
  line_ = line;
  lineNumber_ = lineNumber;
  const bool writesExtruder = words.extruderSlot >= 0;
  // A negative E is a retraction: applied whole on the first segment, and
  // the later segments keep the first one's E word as written, or, for an
  // amount, write none.
  const bool retracting = writesExtruder && extruder < 0;
  extruder_ = extruder;
  runningE_ = state_.lastKnownE;
  if (!writesExtruder) {
    extruderSteps_ = ExtruderSteps::None;
  } else if (retracting) {
    extruderSteps_ = ExtruderSteps::Whole;
  } else if (modes.relativeExtruder) {
    extruderSteps_ = ExtruderSteps::Amounts;
    stepE_ = extruder / segments;  // an amount, shared out
  } else {
    extruderSteps_ = ExtruderSteps::Positions;
    stepE_ = (extruder - state_.lastKnownE) / segments;  // a position, reached in steps
  }
  extruding_ = (extruderSteps_ == ExtruderSteps::Positions || extruderSteps_ == ExtruderSteps::Amounts) &&
               stepE_ > 0;
  // An amount already applied is not written again.
  laterExtruderWord_ = !(retracting && modes.relativeExtruder);
  words_ = &words;
  if (!writesLines) return;
  std::size_t keptBytes = words.command.size() + 1;
  for (const CarriedWord& word : words.carried) keptBytes += word.text.size() + 1;
  wordByWord_ = keptBytes > LINE_TEXT_LIMIT;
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

// Under relative moves: writes the step from where the machine is to `to`
// after its letter at p[-1], and takes the machine there as it will read
// the word.
char* SegmentWriter::writeStep(char* p, double to, double& machine) {
  const double step = to - machine;
  checkWritable(step, lineNumber_, line_);
  const std::size_t length = formatFixed10(step, p);
  // Steps are taken from the written text, so rounding does not build up.
  machine += wordValue(std::string_view(p - 1, length + 1));
  return p + length;
}

// Writes the radius after its X, then " Y" and the angle: the values
// themselves, or under relative moves the steps to them.
[[gnu::always_inline]] inline char* SegmentWriter::writeRadiusAndAngle(char* p, double radius,
                                                                       double angle) {
  if (modes_.relativeMoves) {
    p = writeStep(p, radius, machineRadius_);
    std::memcpy(p, " Y", 2);
    return writeStep(p + 2, angle, machineAngle_);
  }
  machineRadius_ = radius;
  machineAngle_ = angle;
  p += formatFixed10(radius, p);
  std::memcpy(p, " Y", 2);
  p += 2;
  return p + formatFixed10(angle, p);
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
    double lastEmitted = lastEmittedAngle_;
    for (int i = 0; i < batch; ++i)
      lastEmitted = angles[i] = unwrapper_.unwrap(lastEmitted, rawAngles[i]);
    for (int i = 0; i < batch; ++i) writeSegmentLine(radii[i], angles[i]);
    // After the lines, whose writing refuses a value that is not finite.
    if (extruding_)
      for (int i = 0; i < batch; ++i) extent_.add(radii[i], rawAngles[i]);
    lastEnd_ = ends[batch - 1];
    lastEndRadius_ = radii[batch - 1];
    lastEndAngle_ = rawAngles[batch - 1];
    ends += batch;
    count -= batch;
  }
}

void SegmentWriter::followSegment(const Point& end) {
  const double rawAngle = std::atan2(end.y, end.x) * DEGREES_PER_RADIAN;
  lastEmittedAngle_ = unwrapper_.unwrap(lastEmittedAngle_, rawAngle);
  const double radius = std::sqrt(end.x * end.x + end.y * end.y);
  // Each segment sets the factors for its own radius: the last one's stay.
  if (radius < OUTSIDE_EVERY_BAND || state_.lastSpeedFactor != 100 || state_.lastFlowFactor != 100)
    writeCentreOverrides(radius, state_, out_);
  machineAngle_ = lastEmittedAngle_;
  machineRadius_ = radius;
  lastEnd_ = end;
  lastEndRadius_ = radius;
  lastEndAngle_ = rawAngle;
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
    checkWritable(radius, lineNumber_, line_);
    checkWritable(angle, lineNumber_, line_);
    checkWritable(extruder, lineNumber_, line_);
  }

  // Outside every band, with both factors back at 100, nothing can change.
  if (radius < OUTSIDE_EVERY_BAND || state_.lastSpeedFactor != 100 || state_.lastFlowFactor != 100)
    writeCentreOverrides(radius, state_, out_);
  // The unwrap only adds turns, so a clockwise pass through angle 0 would
  // come out as almost a whole turn the other way: tell the machine it
  // stands one turn further on, and go the short way from there.
  if (angle - lastEmittedAngle_ > HALF_TURN) writeAngleOrigin(lastEmittedAngle_ + FULL_TURN);
  lastEmittedAngle_ = angle;
  writeLine(radius, angle, extruder);
  lineText_ = laterText_;
}

void SegmentWriter::finishMove(double x, double y) {
  // The exact target replaces the accumulated point, so rounding does not
  // build up from move to move.
  // The last segment often ends exactly there (an arc's always does): its
  // radius and angle are the target's, bit for bit, and are not worked out
  // again. The bits are compared, as atan2 tells -0 from +0.
  if (std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(lastEnd_.x) &&
      std::bit_cast<std::uint64_t>(y) == std::bit_cast<std::uint64_t>(lastEnd_.y)) {
    state_.lastKnownRadius = lastEndRadius_;
    state_.lastKnownAngle = lastEndAngle_;
  } else {
    state_.lastKnownRadius = std::sqrt(x * x + y * y);
    state_.lastKnownAngle = std::atan2(y, x) * DEGREES_PER_RADIAN;
  }
  state_.lastKnownX = x;
  state_.lastKnownY = y;
  if (lastEmittedAngle_ > REBASE_ABOVE_DEGREES) {
    // The following angles are unwrapped against the reduced value, so the
    // machine is told that same value: same direction, no extra turn.
    writeAngleOrigin(std::fmod(lastEmittedAngle_, FULL_TURN));
  }
  if (extruderSteps_ == ExtruderSteps::None) return;
  // The machine's own position moves on by an amount, which an absolute E
  // word after M82 is measured from.
  state_.lastKnownE = modes_.relativeExtruder ? state_.lastKnownE + extruder_ : extruder_;
}

void SegmentWriter::finishPass() { resetCentreOverrides(state_, out_); }

void SegmentWriter::home(bool radius, bool angle) {
  if (radius) machineRadius_ = 0;
  if (angle) machineAngle_ = lastEmittedAngle_ = lastEndAngle_ = 0;
}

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

// Exact mode: each line carries its own share of the extrusion by path, Z
// as it rises, and the feed when it changes.

void SegmentWriter::startExactMove(const SegmentWords& words, double extruder, MoveModes modes,
                                   bool hasZ, double zStart, std::string_view line,
                                   std::int64_t lineNumber) {
  startMove(words, 1, extruder, modes, line, lineNumber);
  startE_ = state_.lastKnownE;
  doneFraction_ = 0;
  hasZ_ = hasZ;
  machineZ_ = zStart;
  std::size_t keptBytes = words.command.size() + 1;
  for (const CarriedWord& word : words.carried) keptBytes += word.text.size() + 1;
  // X, Y, Z, E and F: a letter, a number and a space each.
  lineRoom_ = keptBytes + 5 * (NUMBER_TEXT_CAPACITY + 2) + 1;
  lastEnd_ = {NAN, NAN};
}

void SegmentWriter::writeExactSegment(double radius, double angle, double fraction, bool turn,
                                      double z, double feed) {
  double extruder = 0;
  bool extruderWord = !turn;
  switch (extruderSteps_) {
    case ExtruderSteps::None: extruderWord = false; break;
    case ExtruderSteps::Positions:
      extruder = fraction >= 1 ? extruder_ : startE_ + (extruder_ - startE_) * fraction;
      break;
    case ExtruderSteps::Amounts:
      extruder = extruder_ * fraction - extruder_ * doneFraction_;
      break;
    case ExtruderSteps::Whole:
      extruder = extruder_;
      extruderWord = extruderWord && (lineText_ == &firstLine_ || laterExtruderWord_);
      break;
  }
  doneFraction_ = fraction;
  const double unwrapped = unwrapper_.unwrap(lastEmittedAngle_, angle);
  checkWritable(radius, lineNumber_, line_);
  checkWritable(unwrapped, lineNumber_, line_);
  checkWritable(extruder, lineNumber_, line_);
  if (hasZ_) checkWritable(z, lineNumber_, line_);
  if (!std::isnan(feed) && !(std::fabs(feed) < FEED_LIMIT))
    refuseMove(lineNumber_, "feed too large to write", line_);
  // As in the default mode: a clockwise pass through angle 0 renames the
  // angle one turn on, so that the bed goes the short way.
  if (unwrapped - lastEmittedAngle_ > HALF_TURN) writeAngleOrigin(lastEmittedAngle_ + FULL_TURN);
  lastEmittedAngle_ = unwrapped;
  lastEndAngle_ = angle;
  writeExactLine(radius, unwrapped, extruderWord ? &extruder : nullptr, z, feed);
  // A turn in place is no segment of the move's path: a retraction still
  // goes whole on the first that is.
  if (!turn) lineText_ = laterText_;
}

void SegmentWriter::writeExactLine(double radius, double angle, const double* extruder, double z,
                                   double feed) {
  char* p = out_.reserve(lineRoom_);
  std::memcpy(p, words_->command.data(), words_->command.size());
  p += words_->command.size();
  std::memcpy(p, " X", 2);
  p = writeRadiusAndAngle(p + 2, radius, angle);
  if (hasZ_) {
    std::memcpy(p, " Z", 2);
    p += 2;
    p = modes_.relativeMoves ? writeStep(p, z, machineZ_) : p + formatFixed10(z, p);
  }
  if (!std::isnan(feed)) p = writeFeed(p, feed);
  const int count = static_cast<int>(words_->carried.size());
  for (int k = 0; k < count; ++k) {
    if (k != words_->extruderSlot) {
      p = writeWordText(p, words_->carried[k].text);
    } else if (extruder != nullptr) {
      std::memcpy(p, " E", 2);
      p += 2;
      p += formatFixed10(*extruder, p);
    }
  }
  *p++ = '\n';
  out_.commit(p);
}

void SegmentWriter::writeFeedLine(double feed) {
  if (!(std::fabs(feed) < FEED_LIMIT)) refuseMove(lineNumber_, "feed too large to write", line_);
  char* p = out_.reserve(NUMBER_TEXT_CAPACITY + 8);
  std::memcpy(p, "G1", 2);
  p = writeFeed(p + 2, feed);
  *p++ = '\n';
  out_.commit(p);
}

}  // namespace converter
