// A line the conversion cannot rewrite faithfully stops the pass, naming
// the line. The refusals are a closed list: each is one enumerator here with
// its tag (the README's and the man page's lists name them by it) and its
// message, in one table (refusal.cc).
#pragma once

#include <cstddef>

#include "words/line.h"

namespace converter {

enum class Refusal {
  TargetNotFinite,
  ExtruderNotFinite,
  ArcCentreNotFinite,
  FeedOrZNotFinite,
  PositionNotFinite,
  SegmentValueNotFinite,
  LongerThanAnyPrinter,
  TooManySegments,
  SegmentValueTooLarge,
  FeedTooLarge,
  FeedTooSmall,
  LineNumber,
  RunTogether,
  LongMoveLine,
  LongLineCommandUnread,
  NoCentreFromRadius,
  NoCentreFromOffset,
  ArcOffItsCircle,
  ArcTurns,
  ArcRadiusTooLarge,
  ArcOutsideXYPlane,
  HomedAlone,
  OutOfMemory,
};

struct RefusalText {
  Refusal refusal;
  const char* tag;
  const char* message;
};

// Every refusal, in the enumeration's order.
extern const RefusalText REFUSALS[];
extern const std::size_t REFUSAL_COUNT;

inline const char* messageOf(Refusal refusal) { return REFUSALS[static_cast<std::size_t>(refusal)].message; }

// Throws std::range_error naming the line and quoting its start.
[[noreturn]] void refuseMove(const words::Line& line, Refusal refusal);

}  // namespace converter
