#include "converter/move_line.h"

#include <cmath>

#include "converter/number_text.h"
#include "words/words.h"

namespace {

// Segments per unit of length: each is a third to two thirds of a unit.
constexpr double SEGMENTS_PER_UNIT = 3.0;
constexpr double SEGMENT_COUNT_LIMIT = 2147483648.0;  // 2^31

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

  const double dx = x - state_.lastKnownX;
  const double dy = y - state_.lastKnownY;
  const double dist = std::sqrt(dx * dx + dy * dy);
  const double segments = std::fabs(dist * SEGMENTS_PER_UNIT);
  if (!(segments < SEGMENT_COUNT_LIMIT))
    refuseMove(lineNumber, "move too long to cut into segments", line);
  int n = static_cast<int>(segments);
  if (n <= 0) n = 1;
  const double stepX = dx / n;
  const double stepY = dy / n;

  // The carried words go out trimmed: trim them once here, not per segment.
  segmentWords_.command = trimView(words_[0]);
  segmentWords_.carried.clear();
  for (std::size_t k = 3; k < words_.size(); ++k) segmentWords_.carried.push_back(trimView(words_[k]));
  segmentWords_.extruderSlot = ePos > 0 ? ePos - 3 : -1;

  segments_.startMove(segmentWords_, n, e, line, lineNumber);
  for (int i = 0; i < n; ++i) {
    // Each segment starts where the last one ended.
    segments_.writeSegment(state_.lastKnownX + stepX, state_.lastKnownY + stepY);
  }
  segments_.finishMove(x, y);
}
