#include "converter/default_mode.h"

#include <algorithm>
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
  tally_.segments += static_cast<std::uint64_t>(n);
  // Under G91 each step is taken from the text written before it.
  if (wanted_ == OutputWanted::stateOnly && !move.modes.relativeMoves) {
    segments_.startMove(move.words.segment, n, move.words.e, move.fromE, move.modes, move.line, false);
    followStraight(move, stepX, stepY, std::sqrt(dx * dx + dy * dy) / n, n);
    return;
  }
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

// The straight piece from `from` by (dx, dy), `length` long, keeps at least
// its length away from the centre: it sweeps at most 60 degrees about it.
bool keepsItsLengthFromTheCentre(const Point& from, double dx, double dy, double length) {
  if (!(length > 0)) return false;
  const double t = std::clamp(-(from.x * dx + from.y * dy) / (length * length), 0.0, 1.0);
  const double nearX = from.x + t * dx, nearY = from.y + t * dy;
  return std::sqrt(nearX * nearX + nearY * nearY) > length;
}

// Only the state is wanted: the segments' ends are summed as they are
// written, but an angle is worked out only at the end of each piece of them
// that sweeps little. The unwrap takes the smallest count of whole turns
// that brings an angle no lower than half a turn below the last one, never
// fewer than none; so where the piece keeps its length from the centre
// (sweeping less than 60 degrees) and the bed stands at its start's angle,
// the piece's last angle unwrapped against its first is the one each step
// would reach, bit for bit, with the same count of turns: the angle follows
// the sweep, and where it would fall below 0 it is a turn up in both. Elsewhere
// the pieces are single segments, as written. The bed stands at the start's
// angle when the last segment written ended there, up to rounding, away
// from the centre.
void DefaultMode::followStraight(const Move& move, double stepX, double stepY, double stepLength, int n) {
  Point end = move.path.start;
  bool standsAtItsStart = segments_.lastEndIsNear(end);
  for (int done = 0; done < n;) {
    int piece = standsAtItsStart ? n - done : 1;
    while (piece > 1 && !keepsItsLengthFromTheCentre(end, stepX * piece, stepY * piece, stepLength * piece))
      piece /= 2;
    for (int i = 0; i < piece; ++i) end = {end.x + stepX, end.y + stepY};
    segments_.followSegment(end);
    done += piece;
    standsAtItsStart = true;
  }
}

// The head starts from the angle the bed stands at, which at the centre is
// not the start point's.
void DefaultMode::writeArc(const Move& move, double bedAngle) {
  const Arc& arc = move.path.arc;
  const Point target = move.path.end;
  const int n = arcSegmentsWithin(arc, move.path.start, bedAngle, target, segmentCount(arc.length(), move.line),
                                  ARC_TOLERANCE);
  tally_.segments += static_cast<std::uint64_t>(n);
  if (wanted_ == OutputWanted::stateOnly && !move.modes.relativeMoves) {
    followArc(move, n);
    return;
  }
  segments_.startMove(move.words.segment, n, move.words.e, move.fromE, move.modes, move.line);
  for (int i = 1; i < n; ++i) {
    const Point p = arc.at(static_cast<double>(i) / n);
    segments_.writeSegment(p.x, p.y);
  }
  segments_.writeSegment(target.x, target.y);
}

// Only the state is wanted: the arc's segment ends are followed, in one
// piece where that is exact, and no line is written.
void DefaultMode::followArc(const Move& move, int n) {
  const Arc& arc = move.path.arc;
  segments_.startMove(move.words.segment, n, move.words.e, move.fromE, move.modes, move.line, false);
  if (!followsInOnePiece(arc, move.path.start))
    for (int i = 1; i < n; ++i) segments_.followSegment(arc.at(static_cast<double>(i) / n));
  segments_.followSegment(move.path.end);
}

// An arc's segment ends all lie on its disc. Where the disc keeps clear of
// the centre, their angles lie within less than half a turn (`spread`) of
// each other, and where the angle the bed stands at is above that spread,
// none of them falls below 0: unwrapped against the arc's first, the last
// takes the count of turns each step would reach. Unlike a straight line's,
// an arc's angle may turn back, so a fall below 0 (a turn up) could not be
// undone by the one piece.
bool DefaultMode::followsInOnePiece(const Arc& arc, const Point& start) const {
  const double reach = std::max(arc.startRadius, arc.endRadius);
  const double away = std::sqrt(arc.centre.x * arc.centre.x + arc.centre.y * arc.centre.y);
  if (!(away > reach * (1 + 1e-6)) || !segments_.lastEndIsNear(start)) return false;
  const double spread = 2 * std::asin(reach / away) * DEGREES_PER_RADIAN;
  return segments_.written().lastEmittedAngle > spread + 1;
}

WrittenState DefaultMode::finishPass(const WrittenState& from, double, bool) {
  segments_.begin(from);
  segments_.finishPass();
  return segments_.written();
}

}  // namespace converter
