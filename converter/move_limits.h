// Limits every output mode holds a move to.
#pragma once

#include <cmath>

#include "converter/refusal.h"
#include "words/line.h"

namespace converter {

// No printer is 100 m across: a longer move is a mistake, and would write
// hundreds of thousands of segment lines.
constexpr double LONGEST_MOVE = 100000;
// Segments of one move are counted in an int.
constexpr double SEGMENT_COUNT_LIMIT = 2147483648.0;  // 2^31

inline void refuseLongerThanAnyPrinter(double length, const words::Line& line) {
  if (!(std::fabs(length) <= LONGEST_MOVE)) refuseMove(line, Refusal::LongerThanAnyPrinter);
}

}  // namespace converter
