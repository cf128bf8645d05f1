#include "converter/default_mode.h"

#include <cmath>

#include "converter/move_limits.h"

namespace converter {

namespace {

// Segments per unit of length: each is a third to two thirds of a unit.
constexpr double SEGMENTS_PER_UNIT = 3.0;
// Arcs keep the head this near them (units).
constexpr double ARC_TOLERANCE = 0.01;

int segmentCount(double length, const words::Line& line) {
  static_assert(LONGEST_MOVE * SEGMENTS_PER_UNIT < SEGMENT_COUNT_LIMIT);
  refuseLongerThanAnyPrinter(length, line);
  const int n = static_cast<int>(std::fabs(length * SEGMENTS_PER_UNIT));
  return n <= 0 ? 1 : n;
}

}  // namespace

MoveEnd DefaultMode::writeMove(const Move& move, const WrittenState& from) {
  segments_.begin(from);
  if (move.path.isArc) {
    writeArc(move, from.bedAngle);
  } else {
    writeStraight(move);
  }
  return segments_.finishMove();
}

void DefaultMode::writeStraight(const Move& move) {
  const Point start = move.path.start, target = move.path.end;
  const double dx = target.x - start.x;
  const double dy = target.y - start.y;
  const int n = segmentCount(std::sqrt(dx * dx + dy * dy), move.line);
  const double stepX = dx / n;
  const double stepY = dy / n;
  segments_.startMove(move.words.segment, n, move.words.e, move.fromE, move.modes, move.line);
  // Each segment starts where the last one ended.
  Point ends[SegmentWriter::BATCH];
  Point end = start;
  for (int done = 0; done < n;) {
    const int batch = n - done < SegmentWriter::BATCH ? n - done : SegmentWriter::BATCH;
    for (int i = 0; i < batch; ++i) {
      end = {end.x + stepX, end.y + stepY};
      ends[i] = end;
    }
    segments_.writeSegments(ends, batch);
    done += batch;
  }
}

// The head starts from the angle the bed stands at, which at the centre is
// not the start point's.
void DefaultMode::writeArc(const Move& move, double bedAngle) {
  const Arc& arc = move.path.arc;
  const Point target = move.path.end;
  const int n = arcSegmentsWithin(arc, move.path.start, bedAngle, target, segmentCount(arc.length(), move.line),
                                  ARC_TOLERANCE);
  segments_.startMove(move.words.segment, n, move.words.e, move.fromE, move.modes, move.line);
  for (int i = 1; i < n; ++i) {
    const Point p = arc.at(static_cast<double>(i) / n);
    segments_.writeSegment(p.x, p.y);
  }
  segments_.writeSegment(target.x, target.y);
}

WrittenState DefaultMode::finishPass(const WrittenState& from) {
  segments_.begin(from);
  segments_.finishPass();
  return segments_.written();
}

}  // namespace converter
