#include "converter/move_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "converter/arc.h"
#include "converter/degrees.h"
#include "converter/number_text.h"
#include "converter/refusal.h"
#include "words/words.h"

namespace converter {

using words::splitMoveWords;

namespace {

// Segments per unit of length: each is a third to two thirds of a unit.
constexpr double SEGMENTS_PER_UNIT = 3.0;
constexpr double SEGMENT_COUNT_LIMIT = 2147483648.0;  // 2^31
// A letter inside a word: firmware reads it as the start of another.
const char* const RUN_TOGETHER = "move words must be separated by spaces";
// Points on an arc are placed from its centre: beyond this radius the
// centre's rounding alone would move them by more than a ten-millionth.
constexpr double ARC_RADIUS_LIMIT = 1e9;
// Arcs in either mode keep the head this near them (units).
constexpr double ARC_TOLERANCE = 0.01;
// Exact mode writes a feed when it moves this share off the one in force:
// with the cut's own speed spread the head stays within 3 % of the slicer's.
constexpr double FEED_STEP = 0.005;
// A turn in place at the centre extrudes nothing: as fast as the firmware
// lets the bed turn.
constexpr double TURN_FEED = 36000;
// No printer is 100 m across: a longer move is a mistake, and would write
// hundreds of thousands of segment lines.
constexpr double LONGEST_MOVE = 100000;
// How far the end of an arc may lie off the circle through its start: more
// than the rounding of three-decimal words ever gives (the real slicer files
// reach 0.0017), far less than a centre that is not the arc's.
constexpr double ARC_END_SLACK = 0.01;
constexpr double ARC_END_SLACK_PER_UNIT_OF_RADIUS = 1e-3;
// Of one console line repeated, this many are shown and the rest counted.
constexpr std::uint64_t REPEATS_SHOWN = 100;

void refuseLongerThanAnyPrinter(double length, std::int64_t lineNumber, std::string_view line) {
  if (!(std::fabs(length) <= LONGEST_MOVE)) refuseMove(lineNumber, "move longer than 100000 units", line);
}

int segmentCount(double length, std::int64_t lineNumber, std::string_view line) {
  static_assert(LONGEST_MOVE * SEGMENTS_PER_UNIT < SEGMENT_COUNT_LIMIT);
  refuseLongerThanAnyPrinter(length, lineNumber, line);
  const int n = static_cast<int>(std::fabs(length * SEGMENTS_PER_UNIT));
  return n <= 0 ? 1 : n;
}

// Within the slack, and no further than the nearer of the two lies from the
// centre: an end at the centre itself has no direction to sweep from.
bool endsOnItsCircle(const Arc& arc) {
  const double larger = std::fmax(arc.startRadius, arc.endRadius);
  const double miss = std::fabs(arc.startRadius - arc.endRadius);
  return miss <= ARC_END_SLACK + ARC_END_SLACK_PER_UNIT_OF_RADIUS * larger &&
         miss <= std::fmin(arc.startRadius, arc.endRadius);
}

}  // namespace

bool MoveConverter::convert(std::string_view line, LineCommand command, std::int64_t lineNumber) {
  switch (command) {
    case LineCommand::Move: return convertMove(line, lineNumber);
    case LineCommand::ClockwiseArc: convertArc(line, true, lineNumber); return true;
    case LineCommand::CounterClockwiseArc: convertArc(line, false, lineNumber); return true;
    case LineCommand::SetPosition: return renamePosition(line, lineNumber);
    case LineCommand::AbsolutePositions: modes_ = {false, false}; return false;
    case LineCommand::RelativePositions: modes_ = {true, true}; return false;
    case LineCommand::AbsoluteExtruder: modes_.relativeExtruder = false; return false;
    case LineCommand::RelativeExtruder: modes_.relativeExtruder = true; return false;
    case LineCommand::XYPlane: otherPlane_ = false; return false;
    case LineCommand::OtherPlane: otherPlane_ = true; return false;
    case LineCommand::Home: home(line); return false;
    case LineCommand::NumberedMove:
      refuseMove(lineNumber, "a line number or checksum cannot be kept on rewritten moves", line);
    case LineCommand::UnspacedMove: refuseMove(lineNumber, RUN_TOGETHER, line);
    case LineCommand::Other: return false;
  }
  return false;
}

void MoveConverter::trackExtruder(const MoveWords& move) {
  if (!move.hasE) return;
  if (modes_.relativeExtruder) {
    state_.lastKnownE += move.e;
  } else {
    state_.lastKnownE = move.e;
  }
}

// Where a move or arc ends, in the machine's Cartesian frame: an axis
// without a word stays where it is.
Point MoveConverter::targetOf(const MoveWords& move, std::string_view line,
                              std::int64_t lineNumber) const {
  if ((move.hasX && !std::isfinite(move.x)) || (move.hasY && !std::isfinite(move.y)))
    refuseMove(lineNumber, "move target is not a finite number", line);
  if (move.hasE && !std::isfinite(move.e))
    refuseMove(lineNumber, "extruder value is not a finite number", line);
  if (move.hasChecksum) refuseMove(lineNumber, "a line number or checksum cannot be kept on rewritten moves", line);
  if (homedElsewhere_)
    refuseMove(lineNumber, "move after a G28 that homed the radius or the angle alone, which leaves the head off the file's point", line);
  Point target = {state_.lastKnownX, state_.lastKnownY};
  if (modes_.relativeMoves) {
    if (move.hasX) target.x += move.x;
    if (move.hasY) target.y += move.y;
  } else {
    // Adding a zero offset would turn a target of -0 into +0.
    if (move.hasX) target.x = frameShifted_ ? move.x + frameOffset_.x : move.x;
    if (move.hasY) target.y = frameShifted_ ? move.y + frameOffset_.y : move.y;
  }
  if (!std::isfinite(target.x) || !std::isfinite(target.y))
    refuseMove(lineNumber, "move target is not a finite number", line);
  return target;
}

void MoveConverter::reportEmptyWords(std::size_t count) {
  printEmptyWordLines(console_, emptyWordLines_, count);
  emptyWordLines_ += count;
}

void MoveConverter::endConsole() {
  endEmptyWordLines(console_, emptyWordLines_);
  emptyWordLines_ = 0;
}

void printEmptyWordLines(std::ostream& console, std::uint64_t before, std::uint64_t count) {
  for (std::uint64_t k = before + 1; k <= before + count && k <= REPEATS_SHOWN; ++k)
    console << words::EMPTY_WORD_LINE << std::endl;
}

void endEmptyWordLines(std::ostream& console, std::uint64_t count) {
  if (count > REPEATS_SHOWN) console << "\u2026 and " << count - REPEATS_SHOWN << " more" << std::endl;
}

ConversionState MoveConverter::conversionState() const {
  return {state_,       segments_.segmentState(), modes_,        otherPlane_,  frameShifted_,
          homedElsewhere_, frameOffset_,         printerRadius_, printerAngle_, slicerFeed_,
          machineFeed_, z_};
}

void MoveConverter::restore(const ConversionState& state) {
  state_ = state.machine;
  segments_.restore(state.segments);
  modes_ = state.modes;
  otherPlane_ = state.otherPlane;
  frameShifted_ = state.frameShifted;
  homedElsewhere_ = state.homedElsewhere;
  frameOffset_ = state.frameOffset;
  printerRadius_ = state.printerRadius;
  printerAngle_ = state.printerAngle;
  slicerFeed_ = state.slicerFeed;
  machineFeed_ = state.machineFeed;
  z_ = state.z;
}

void MoveConverter::readWords(std::string_view line, bool arc, std::int64_t lineNumber) {
  readMoveWords(line, arc, modes_.relativeMoves, words_, move_);
  reportEmptyWords(move_.emptyWords);
  if (move_.runTogether) refuseMove(lineNumber, RUN_TOGETHER, line);
}

namespace {

// The straight piece from `from` by (dx, dy), `length` long, keeps at least
// its length away from the centre: it sweeps at most 60 degrees about it.
bool keepsItsLengthFromTheCentre(const Point& from, double dx, double dy, double length) {
  if (!(length > 0)) return false;
  const double t = std::clamp(-(from.x * dx + from.y * dy) / (length * length), 0.0, 1.0);
  const double nearX = from.x + t * dx, nearY = from.y + t * dy;
  return std::sqrt(nearX * nearX + nearY * nearY) > length;
}

}  // namespace

// Only the state is wanted: the segments' ends are summed as they are
// written, but an angle is worked out only at the end of each piece of them
// that sweeps little. Where the piece keeps its length from the centre, the
// bed stands at its start's angle, and the angle written is far enough above
// 0 that no segment passes through it (where the unwrap jumps a turn),
// every segment's angle is the last one's plus its small sweep: the piece's
// last, unwrapped against its first, is the one each step would reach, bit
// for bit, with the same count of turns. Elsewhere the pieces are single
// segments, as written.
void MoveConverter::followStraightMove(double stepX, double stepY, double stepLength, int n) {
  Point end = {state_.lastKnownX, state_.lastKnownY};
  bool standsAtItsStart = std::fabs(state_.lastKnownAngle - segments_.lastRawAngle()) < 1;
  for (int done = 0; done < n;) {
    int piece = standsAtItsStart && segments_.lastEmittedAngle() >= 90 ? n - done : 1;
    while (piece > 1 && !keepsItsLengthFromTheCentre(end, stepX * piece, stepY * piece, stepLength * piece))
      piece /= 2;
    for (int i = 0; i < piece; ++i) end = {end.x + stepX, end.y + stepY};
    segments_.followSegment(end);
    done += piece;
    standsAtItsStart = true;
  }
}

bool MoveConverter::convertMove(std::string_view line, std::int64_t lineNumber) {
  readWords(line, false, lineNumber);
  if (!move_.hasX && !move_.hasY) {
    trackExtruder(move_);
    if (options_.exact) followModalWords();
    return false;
  }
  const Point target = targetOf(move_, line, lineNumber);
  if (options_.exact) {
    convertExact({false, {state_.lastKnownX, state_.lastKnownY}, target, {}}, line, lineNumber);
    return true;
  }
  const double dx = target.x - state_.lastKnownX;
  const double dy = target.y - state_.lastKnownY;
  const double length = std::sqrt(dx * dx + dy * dy);
  const int n = segmentCount(length, lineNumber, line);
  const double stepX = dx / n;
  const double stepY = dy / n;
  // Each segment starts where the last one ended.
  Point ends[SegmentWriter::BATCH];
  Point end = {state_.lastKnownX, state_.lastKnownY};
  if (stateOnly_ && !modes_.relativeMoves) {
    segments_.startMove(move_.segment, n, move_.e, modes_, line, lineNumber, false);
    followStraightMove(stepX, stepY, length / n, n);
    segments_.finishMove(target.x, target.y);
    return true;
  }
  segments_.startMove(move_.segment, n, move_.e, modes_, line, lineNumber);
  for (int done = 0; done < n;) {
    const int batch = n - done < SegmentWriter::BATCH ? n - done : SegmentWriter::BATCH;
    for (int i = 0; i < batch; ++i) {
      end = {end.x + stepX, end.y + stepY};
      ends[i] = end;
    }
    segments_.writeSegments(ends, batch);
    done += batch;
  }
  segments_.finishMove(target.x, target.y);
  return true;
}

void MoveConverter::convertArc(std::string_view line, bool clockwise, std::int64_t lineNumber) {
  if (otherPlane_) refuseMove(lineNumber, "arcs outside the XY plane (after G18 or G19) are not converted", line);
  readWords(line, true, lineNumber);
  if (move_.hasTurns) refuseMove(lineNumber, "arcs of several turns (P word) are not converted", line);
  if ((move_.hasI && !std::isfinite(move_.i)) || (move_.hasJ && !std::isfinite(move_.j)) ||
      (move_.hasR && !std::isfinite(move_.r)))
    refuseMove(lineNumber, "arc centre is not a finite number", line);
  const Point start = {state_.lastKnownX, state_.lastKnownY};
  const Point target = targetOf(move_, line, lineNumber);
  Arc arc;
  const bool found = move_.hasR ? arcFromRadius(start, target, move_.r, clockwise, arc)
                                : arcFromCentreOffset(start, target, move_.i, move_.j, clockwise, arc);
  if (!found) {
    refuseMove(lineNumber,
               move_.hasR ? "arc has no centre (its radius is 0, or it ends where it starts)"
                          : "arc has no centre (I and J are both 0)",
               line);
  }
  if (!(arc.startRadius < ARC_RADIUS_LIMIT && arc.endRadius < ARC_RADIUS_LIMIT))
    refuseMove(lineNumber, "arc radius too large to place its points exactly", line);
  // A spiral firmware would not follow: with a centre not the arc's (I1e-14),
  // its segments would be many units long.
  if (!endsOnItsCircle(arc))
    refuseMove(lineNumber, "arc start and end are not on one circle about its centre", line);
  if (options_.exact) {
    convertExact({true, start, target, arc}, line, lineNumber);
    return;
  }
  // The head starts from the angle it stands at, which at the centre is
  // not the start point's.
  const int n = arcSegmentsWithin(arc, start, segments_.lastRawAngle(), target,
                                  segmentCount(arc.length(), lineNumber, line), ARC_TOLERANCE);
  segments_.startMove(move_.segment, n, move_.e, modes_, line, lineNumber);
  for (int i = 1; i < n; ++i) {
    const Point p = arc.at(static_cast<double>(i) / n);
    segments_.writeSegment(p.x, p.y);
  }
  segments_.writeSegment(target.x, target.y);
  segments_.finishMove(target.x, target.y);
}

// G28 as the printer runs it: each homed axis (X, Y and Z when the line
// names none) goes to 0 and its G92 shift is cleared. The file's point
// becomes 0 on the homed axes; the printer's radius and angle become 0, so
// the next angle is written from 0. The two agree unless the radius or the
// angle alone was homed away from the file's point.
void MoveConverter::home(std::string_view line) {
  words_.clear();
  const std::size_t comment = splitMoveWords(line, words_).commentStart;
  bool x = false, y = false, z = false;
  for (std::size_t k = 1; k < comment; ++k) {
    const char letter = letterOf(words_[k]);
    x = x || letter == 'X';
    y = y || letter == 'Y';
    z = z || letter == 'Z';
  }
  if (!x && !y && !z) x = y = z = true;
  if (z) z_ = 0;  // where exact mode's next rise starts
  if (!x && !y) return;
  const Point file = {x ? 0 : state_.lastKnownX, y ? 0 : state_.lastKnownY};
  // The printer's radius and angle (radians), homed ones at 0.
  const double radius = x ? 0 : homedElsewhere_ ? printerRadius_ : state_.lastKnownRadius;
  const double angle = y ? 0 : homedElsewhere_ ? printerAngle_ : state_.lastKnownAngle * RADIANS_PER_DEGREE;
  const double dx = radius * std::cos(angle) - file.x, dy = radius * std::sin(angle) - file.y;
  homedElsewhere_ = !(std::sqrt(dx * dx + dy * dy) <= 1e-9 * std::max(1.0, radius));
  printerRadius_ = radius;
  printerAngle_ = angle;
  if (x) frameOffset_.x = 0;
  if (y) frameOffset_.y = 0;
  frameShifted_ = frameOffset_.x != 0 || frameOffset_.y != 0;
  state_.lastKnownX = file.x;
  state_.lastKnownY = file.y;
  state_.lastKnownRadius = std::sqrt(file.x * file.x + file.y * file.y);
  state_.lastKnownAngle = std::atan2(file.y, file.x) * DEGREES_PER_RADIAN;
  segments_.home(x, y);
}

// G92 X/Y renames the current point in the file's frame. Told to the
// machine, it would set a radius and an angle from Cartesian numbers, so the
// tool shifts its own frame instead and passes the other words on.
bool MoveConverter::renamePosition(std::string_view line, std::int64_t lineNumber) {
  words_.clear();
  const words::MoveLineWords split = words::splitMoveWords(line, words_);
  if (split.letterInsideWord) refuseMove(lineNumber, RUN_TOGETHER, line);
  const std::size_t comment = split.commentStart;
  bool renamed = false;
  for (std::size_t k = 1; k < comment; ++k) {
    const char letter = letterOf(words_[k]);
    // Exact mode shares Z along moves, from where the machine holds it.
    if (letter == 'Z' && options_.exact) z_ = wordValue(words_[k]);
    if (letter != 'X' && letter != 'Y') continue;
    const double value = wordValue(words_[k]);
    if (!std::isfinite(value)) refuseMove(lineNumber, "position is not a finite number", line);
    frameShifted_ = true;
    if (letter == 'X') frameOffset_.x = state_.lastKnownX - value;
    if (letter == 'Y') frameOffset_.y = state_.lastKnownY - value;
    renamed = true;
  }
  if (!renamed) return false;
  std::size_t kept = 0;
  for (std::size_t k = 1; k < comment; ++k) {
    const char letter = letterOf(words_[k]);
    if (letter != 'X' && letter != 'Y') ++kept;
  }
  // A G92 without words sets every axis to 0 on some firmware: write none.
  if (kept == 0) return true;
  std::string_view command = words_[0];
  char* p = out_.reserve(line.size() + words_.size() + 1);
  auto put = [&p](std::string_view word) {
    std::memcpy(p, word.data(), word.size());
    p += word.size();
  };
  put(command);
  for (std::size_t k = 1; k < words_.size(); ++k) {
    const char letter = letterOf(words_[k]);
    if (k < comment && (letter == 'X' || letter == 'Y')) continue;
    *p++ = ' ';
    put(words_[k]);
  }
  *p++ = '\n';
  out_.commit(p);
  return true;
}

// Exact mode. A move line's F sets the slicer's feed, from which each
// segment's is worked out; its Z is the end of a rise shared along the path.
void MoveConverter::convertExact(const MovePath& path, std::string_view line, std::int64_t lineNumber) {
  const double dx = path.end.x - path.start.x, dy = path.end.y - path.start.y;
  refuseLongerThanAnyPrinter(path.isArc ? path.arc.length() : std::sqrt(dx * dx + dy * dy), lineNumber, line);
  const SegmentWords& words = move_.segment;
  exactWords_.command = words.command;
  exactWords_.carried.clear();
  exactWords_.extruderSlot = -1;
  bool hasZ = false, inComment = false;
  double zWord = 0;
  for (int k = 0; k < static_cast<int>(words.carried.size()); ++k) {
    const std::string_view text = words.carried[k].text;
    inComment = inComment || text.front() == ';';
    const char letter = inComment ? ';' : letterOf(text);
    if (letter == 'F' || letter == 'Z') {
      const double value = wordValue(text);
      if (!std::isfinite(value)) refuseMove(lineNumber, "feed or Z is not a finite number", line);
      if (letter == 'F') slicerFeed_ = value;
      if (letter == 'Z') hasZ = true, zWord = value;
      continue;
    }
    if (k == words.extruderSlot) exactWords_.extruderSlot = static_cast<int>(exactWords_.carried.size());
    exactWords_.carried.push_back({text, false});
  }
  // Under relative moves Z is written as steps, from a rise counted from 0.
  const bool relative = modes_.relativeMoves;
  // (A Z the machine was told as no number gives nothing to rise from.)
  const double from = std::isfinite(z_) ? z_ : zWord;
  const double zStart = relative ? 0 : from;
  const double rise = !hasZ ? 0 : relative ? zWord : zWord - from;
  if (hasZ) z_ = relative ? z_ + zWord : zWord;
  segments_.startExactMove(exactWords_, move_.e, modes_, hasZ, 0, line, lineNumber);
  ExactCut cut(path, segments_.lastRawAngle(), rise, options_.tolerance);
  ExactPoint point;
  for (double segments = 1; cut.next(point); ++segments) {
    if (!(segments < SEGMENT_COUNT_LIMIT)) refuseMove(lineNumber, "move too long to cut into segments", line);
    // The last segment ends on the word itself: a position, or the whole step.
    const double z = point.t >= 1 ? zWord : zStart + rise * point.t;
    segments_.writeExactSegment(point.radius, point.angle, point.t, point.turn, z, nextFeed(point, line, lineNumber));
  }
  segments_.finishMove(path.end.x, path.end.y);
}

// The feed to write on a segment, or NaN where the one in force will do.
// Without a feed from the slicer yet, the firmware's own is left alone.
double MoveConverter::nextFeed(const ExactPoint& point, std::string_view line, std::int64_t lineNumber) {
  if (std::isnan(slicerFeed_)) return NAN;
  const double wanted = point.turn ? TURN_FEED : writtenFeed(slicerFeed_ * point.feedFactor);
  // A feed of nothing is one the firmware ignores: the head would not run
  // at the slicer's speed.
  if (!(wanted > 0)) refuseMove(lineNumber, "feed too small for exact mode", line);
  if (!std::isnan(machineFeed_) && std::fabs(wanted - machineFeed_) <= FEED_STEP * machineFeed_) return NAN;
  machineFeed_ = wanted;
  return wanted;
}

// Exact mode, a G0/G1 line passed on: its F and Z are followed; without an
// F of its own it runs at the modal feed, which must be the slicer's again.
void MoveConverter::followModalWords() {
  bool hasFeed = false;
  for (const CarriedWord& word : move_.segment.carried) {
    if (word.text.front() == ';') break;
    const char letter = letterOf(word.text);
    if (letter == 'F') hasFeed = true, slicerFeed_ = wordValue(word.text);
    if (letter == 'Z') z_ = modes_.relativeMoves ? z_ + wordValue(word.text) : wordValue(word.text);
  }
  if (hasFeed) {
    machineFeed_ = slicerFeed_;
  } else if (!std::isnan(slicerFeed_) && machineFeed_ != writtenFeed(slicerFeed_)) {
    machineFeed_ = writtenFeed(slicerFeed_);
    segments_.writeFeedLine(machineFeed_);
  }
}
}  // namespace converter
