#include "converter/move_line.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "converter/angle_unwrap.h"
#include "converter/centre_compensation.h"
#include "converter/number_text.h"
#include "words/words.h"

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// Segments per unit of length: each is a third to two thirds of a unit.
constexpr double SEGMENTS_PER_UNIT = 3.0;
// Past this the written angle is brought back into one turn, before the
// machine's Y coordinate loses its fine digits.
constexpr double REBASE_ABOVE_DEGREES = 1000000;
constexpr double SEGMENT_COUNT_LIMIT = 2147483648.0;  // 2^31

[[noreturn]] void refuseMove(std::int64_t lineNumber, const char* reason,
                             std::string_view line) {
  // A line can be megabytes long; its start is enough to find it.
  constexpr std::size_t SHOWN = 80;
  std::string message = "line " + std::to_string(lineNumber) + ": " + reason + ": ";
  message.append(line.substr(0, SHOWN));
  if (line.size() > SHOWN) message += "...";
  throw std::range_error(message);
}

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

}  // namespace

void orderMoveWords(std::string_view line, std::vector<std::string_view>& words,
                    std::ostream& console) {
  words.clear();
  splitViews(line, ' ', words);
  orderWords(words, console);
  // G1 Z0.3 X10 Y20 is a move in X and Y too: bring X and Y forward.
  if (words.size() > 3 && beginsWith(words[1], 'Z') && beginsWith(words[2], 'X')) {
    std::string_view z = words[1];
    words[1] = words[2];
    words[2] = words[3];
    words[3] = z;
  }
}

bool MoveConverter::convert(std::string_view line, std::int64_t lineNumber) {
  orderMoveWords(line, words_, console_);
  double e = 0;
  if (words_.size() > 1 && beginsWith(words_[1], 'E')) {
    e = wordValue(words_[1]);
    state_.lastKnownE = e;
  }
  if (words_.size() <= 2) return false;
  int ePos = 0;
  for (int k = 2; k <= 4; ++k) {
    if (words_.size() > static_cast<std::size_t>(k) && beginsWith(words_[k], 'E')) {
      ePos = k;
      e = wordValue(words_[k]);
    }
  }
  if (beginsWith(words_[1], 'X') && beginsWith(words_[2], 'Y')) {
    convertXYMove(ePos, e, line, lineNumber);
    return true;
  }
  if (ePos == 2) state_.lastKnownE = e;
  return false;
}

void MoveConverter::convertXYMove(int ePos, double e, std::string_view line,
                                  std::int64_t lineNumber) {
  const double x = wordValue(words_[1]);
  const double y = wordValue(words_[2]);
  if (!std::isfinite(x) || !std::isfinite(y))
    refuseMove(lineNumber, "move target is not a finite number", line);
  if (ePos > 0 && !std::isfinite(e))
    refuseMove(lineNumber, "extruder value is not a finite number", line);

  bool retract = ePos > 0 && e < 0;
  const double targetRadius = std::sqrt(x * x + y * y);
  const double targetAngle = std::atan2(y, x) * DEGREES_PER_RADIAN;
  double savedE = e;
  const double dx = x - state_.lastKnownX;
  const double dy = y - state_.lastKnownY;
  const double dE = e - state_.lastKnownE;
  const double dist = std::sqrt(dx * dx + dy * dy);
  const double segments = std::fabs(dist * SEGMENTS_PER_UNIT);
  if (!(segments < SEGMENT_COUNT_LIMIT))
    refuseMove(lineNumber, "move too long to cut into segments", line);
  int n = static_cast<int>(segments);
  if (n <= 0) n = 1;

  const double stepX = dx / n;
  const double stepY = dy / n;
  double stepE = ePos > 0 ? dE / n : 0;
  // A retraction is applied whole on the first segment.
  if (retract) stepE = e;

  // The carried words go out trimmed: trim them once here, not per segment.
  for (std::string_view& word : words_) word = trimView(word);

  for (int i = 0; i < n; ++i) {
    // Each segment starts where the last one ended.
    const double xi = state_.lastKnownX + stepX;
    const double yi = state_.lastKnownY + stepY;
    const double ri = std::sqrt(xi * xi + yi * yi);
    const double ei = ePos >= 1 ? state_.lastKnownE + stepE : 0;
    const double ai = unwrapAngle(lastEmittedAngle_, std::atan2(yi, xi) * DEGREES_PER_RADIAN);
    checkWritable(ri, lineNumber, line);
    checkWritable(ai, lineNumber, line);
    if (ePos > 0) checkWritable(ei, lineNumber, line);
    lastEmittedAngle_ = ai;

    writeCentreOverrides(ri, state_, out_);
    writeSegmentLine(line.size(), ePos, ri, ai, ei);

    state_.lastKnownRadius = ri;
    state_.lastKnownAngle = ai;
    state_.lastKnownX = xi;
    state_.lastKnownY = yi;
    if (ei > 0) state_.lastKnownE = ei;
    if (retract) {
      // The later segments keep the first one's E word as written.
      retractWord_.clear();
      retractWord_.push_back('E');
      appendFixed10(retractWord_, ei);
      words_[ePos] = retractWord_;
      ePos = 0;
      state_.lastKnownE = 0;
      savedE = 0;
      retract = false;
    }
  }

  // The exact target replaces the accumulated point, so rounding does not
  // build up from move to move.
  state_.lastKnownRadius = targetRadius;
  state_.lastKnownAngle = targetAngle;
  state_.lastKnownX = x;
  state_.lastKnownY = y;

  if (lastEmittedAngle_ > REBASE_ABOVE_DEGREES) {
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
  if (state_.lastKnownE > 0 && savedE > 0) state_.lastKnownE = savedE;
}

void MoveConverter::writeSegmentLine(std::size_t lineLength, int ePos, double radius,
                                     double angle, double extruder) {
  // The kept words fit in the line they came from; each number word in a
  // letter, a number, and a space.
  char* p = out_.reserve(lineLength + words_.size() + 3 * (NUMBER_TEXT_CAPACITY + 2) + 1);
  const int count = static_cast<int>(words_.size());
  for (int k = 0; k < count; ++k) {
    if (k == 1) {
      p = writeWord(p, 'X', radius);
    } else if (k == 2) {
      p = writeWord(p, 'Y', angle);
    } else if (k == ePos && ePos > 0) {
      p = writeWord(p, 'E', extruder);
    } else {
      std::string_view word = words_[k];
      if (!word.empty()) std::memcpy(p, word.data(), word.size());  // "\t" trims to no pointer
      p += word.size();
      *p++ = ' ';
    }
  }
  *p++ = '\n';
  out_.commit(p);
}
