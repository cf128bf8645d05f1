#include "converter/exact_mode.h"

#include <cmath>
#include <cstring>

#include "converter/move_limits.h"
#include "converter/refusal.h"
#include "format/number_text.h"
#include "words/move_words.h"

namespace converter {

using format::FEED_LIMIT;
using format::NUMBER_TEXT_CAPACITY;
using format::formatFixed10;
using format::writtenFeed;
using words::CarriedWord;
using words::letterOf;

namespace {

// Exact mode writes a feed when it moves this share off the one in force:
// with the cut's own speed spread the head stays within 3 % of the slicer's.
constexpr double FEED_STEP = 0.005;
// A turn in place at the centre extrudes nothing: as fast as the firmware
// lets the bed turn.
constexpr double TURN_FEED = 36000;

char* writeWordText(char* p, std::string_view word) {
  *p++ = ' ';
  if (!word.empty()) std::memcpy(p, word.data(), word.size());
  return p + word.size();
}

char* writeFeed(char* p, double feed) {
  std::memcpy(p, " F", 2);
  return format::writeFeedText(p + 2, feed);
}

}  // namespace

// A move line's F is the slicer's feed, from which each segment's is worked
// out; its Z is the end of a rise shared along the path.
MoveEnd ExactMode::writeMove(const Move& move, const WrittenState& from) {
  const MovePath& path = move.path;
  const double dx = path.end.x - path.start.x, dy = path.end.y - path.start.y;
  refuseLongerThanAnyPrinter(path.isArc ? path.arc.length() : std::sqrt(dx * dx + dy * dy), move.line);
  if (move.words.feedOrZNotFinite) refuseMove(move.line, Refusal::FeedOrZNotFinite);
  if (std::isnan(move.slicerFeed)) ++tally_.movesWithoutFeed;
  const bool hasZ = move.words.hasZ;
  const double zWord = move.words.z;
  // Under relative moves Z is written as steps, from a rise counted from 0.
  const bool relative = move.modes.relativeMoves;
  // (A Z the printer was told as no number gives nothing to rise from.)
  const double zFrom = std::isfinite(move.fromZ) ? move.fromZ : zWord;
  const double zStart = relative ? 0 : zFrom;
  const double rise = !hasZ ? 0 : relative ? zWord : zWord - zFrom;
  segments_.begin(from);
  feed_ = from.feed;
  acceleration_ = from.acceleration;
  lastPlan_ = move.plannedAcceleration, printAndTravel_ = move.printAndTravel;
  startMove(move, hasZ);
  ExactCut cut(path, from.bedAngle, rise, tolerance_);
  const words::MoveWords& words = move.words;
  const double filament = !words.hasE ? 0 : move.modes.relativeExtruder ? words.e : words.e - move.fromE;
  const bool extrudes = filament > 0;
  ExactPoint point;
  double radius = std::sqrt(path.start.x * path.start.x + path.start.y * path.start.y);
  double angle = from.bedAngle, t = 0;
  for (double segments = 1; cut.next(point); ++segments) {
    if (!(segments < SEGMENT_COUNT_LIMIT)) refuseMove(move.line, Refusal::TooManySegments);
    // The last segment ends on the word itself: a position, or the whole step.
    const double z = point.t >= 1 ? zWord : zStart + rise * point.t;
    // The segment as the firmware will run it, for the machine's limits.
    const double dr = point.radius - radius, dAngle = std::remainder(point.angle - angle, 360.0);
    const double dz = rise * (point.t - t), turn = std::fabs(dAngle);
    const SegmentShape shape = {std::sqrt(dr * dr + turn * turn + dz * dz), turn, dr, dAngle, dz, point.feedFactor,
                                radius, point.radius, !point.turn && extrudes,
                                point.turn ? 0 : filament * (point.t - t)};
    radius = point.radius, angle = point.angle, t = point.t;
    const double feed = nextFeed(point, shape, move);
    const double acceleration = accelerationBefore(shape, move.plannedAcceleration, turnAccel_, acceleration_);
    if (!std::isnan(acceleration)) writeAccelerationLine(acceleration, move.printAndTravel);
    if (!std::isnan(feed_) && !std::isnan(move.slicerFeed))
      turnRate_.planSegment(shape, point.turn ? TURN_FEED : writtenFeed(move.slicerFeed * point.feedFactor), feed_,
                            acceleration_);
    writeSegment(point, z, feed);
  }
  MoveEnd end = segments_.finishMove();
  end.written.feed = feed_;
  end.written.acceleration = acceleration_;
  end.end = {NAN, NAN};  // the point at the centre is not the path's
  return end;
}

void ExactMode::startMove(const Move& move, bool hasZ) {
  const words::SegmentWords& words = move.words.segment;
  words_.command = words.command;
  words_.carried.clear();
  words_.extruderSlot = -1;
  bool inComment = false;
  for (int k = 0; k < static_cast<int>(words.carried.size()); ++k) {
    const std::string_view text = words.carried[k].text;
    inComment = inComment || text.front() == ';';
    const char letter = inComment ? ';' : letterOf(text);
    if (letter == 'F' || letter == 'Z') continue;
    if (k == words.extruderSlot) words_.extruderSlot = static_cast<int>(words_.carried.size());
    words_.carried.push_back({text, words.carried[k].firstSegmentOnly});
  }
  modes_ = move.modes;
  segments_.startLines(move.modes, move.line);
  extruder_ = move.words.e;
  extruderSteps_ = extruderStepsOf(words_, extruder_, modes_);
  laterExtruderWord_ = laterSegmentsWriteExtruder(extruderSteps_, modes_);
  firstSegment_ = true;
  axesStepped_ = false;
  moveBytes_ = 0;
  startE_ = move.fromE;
  doneFraction_ = 0;
  hasZ_ = hasZ;
  machineZ_ = 0;
  // X, Y, Z, E and F: a letter, a number and a space each.
  lineRoom_ = keptBytesOf(words_) + 5 * (NUMBER_TEXT_CAPACITY + 2) + 1;
}

// A turn in place carries no E word.
void ExactMode::writeSegment(const ExactPoint& point, double z, double feed) {
  const double fraction = point.t;
  double extruder = 0;
  bool extruderWord = !point.turn;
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
      extruderWord = extruderWord && (firstSegment_ || laterExtruderWord_);
      break;
  }
  doneFraction_ = fraction;
  const double unwrapped = segments_.unwrap(point.angle);
  segments_.checkWritable(point.radius);
  segments_.checkWritable(unwrapped);
  segments_.checkWritable(extruder);
  if (hasZ_) segments_.checkWritable(z);
  if (!std::isnan(feed) && !(std::fabs(feed) < FEED_LIMIT)) segments_.refuse(Refusal::FeedTooLarge);
  // As in the default mode: a clockwise pass through angle 0 renames the
  // angle one turn on, so that the bed goes the short way.
  segments_.emitAngle(unwrapped, point.angle);
  writeLine(point.radius, unwrapped, extruderWord ? &extruder : nullptr, z, feed);
  // Relative steps of other axes go on the first line, a turn in place
  // included, and on no other.
  axesStepped_ = true;
  // A turn in place is no segment of the move's path: a retraction still
  // goes whole on the first that is.
  if (!point.turn) firstSegment_ = false;
}

void ExactMode::writeLine(double radius, double angle, const double* extruder, double z, double feed) {
  // Its segments are placed as it goes: refused before the line that would
  // pass the limit.
  moveBytes_ += static_cast<double>(lineRoom_);
  if (moveBytes_ > MOVE_OUTPUT_LIMIT) segments_.refuse(Refusal::MoveOutput);
  format::OutputBuffer& out = segments_.out();
  char* p = out.reserve(lineRoom_);
  std::memcpy(p, words_.command.data(), words_.command.size());
  p += words_.command.size();
  std::memcpy(p, " X", 2);
  p = segments_.writeRadiusAndAngle(p + 2, radius, angle);
  if (hasZ_) {
    std::memcpy(p, " Z", 2);
    p += 2;
    p = modes_.relativeMoves ? segments_.writeStep(p, z, machineZ_) : p + formatFixed10(z, p);
  }
  if (!std::isnan(feed)) p = writeFeed(p, feed);
  const int count = static_cast<int>(words_.carried.size());
  for (int k = 0; k < count; ++k) {
    if (k != words_.extruderSlot) {
      if (!(axesStepped_ && words_.carried[k].firstSegmentOnly)) p = writeWordText(p, words_.carried[k].text);
    } else if (extruder != nullptr) {
      std::memcpy(p, " E", 2);
      p += 2;
      p += formatFixed10(*extruder, p);
    }
  }
  *p++ = '\n';
  out.commit(p);
}

// The feed to write on a segment, or NaN where the one in force will do.
// Without a feed from the slicer yet, the firmware's own is left alone.
double ExactMode::nextFeed(const ExactPoint& point, const SegmentShape& shape, const Move& move) {
  if (std::isnan(move.slicerFeed)) return NAN;
  const double slicers = point.turn ? TURN_FEED : writtenFeed(move.slicerFeed * point.feedFactor);
  // A feed of nothing is one the firmware ignores: the head would not run
  // at the slicer's speed.
  if (!(slicers > 0)) refuseMove(move.line, Refusal::FeedTooSmall);
  const double wanted = turnRate_.limitedFeed(shape, slicers);
  // Near a lowered feed the one in force may not run faster.
  if (!std::isnan(feed_) && std::fabs(wanted - feed_) <= FEED_STEP * feed_ && (wanted == slicers || feed_ <= wanted))
    return NAN;
  feed_ = wanted;
  return wanted;
}

WrittenState ExactMode::passOn(const Move& move, const WrittenState& from) {
  // A move of E or Z alone stops the head; a feed alone does not.
  if (move.words.hasE || move.words.hasZ) turnRate_.stop();
  acceleration_ = from.acceleration;
  lastPlan_ = move.plannedAcceleration, printAndTravel_ = move.printAndTravel;
  restoreAcceleration();
  WrittenState written = from;
  written.acceleration = acceleration_;
  if (move.words.hasF) {
    written.feed = move.slicerFeed;  // the line's own, written with it
  } else if (!std::isnan(move.slicerFeed) && written.feed != writtenFeed(move.slicerFeed)) {
    written.feed = writtenFeed(move.slicerFeed);
    writeFeedLine(written.feed, move.line);
  }
  return written;
}

// "G1 F" and the feed, as a line of its own.
void ExactMode::writeFeedLine(double feed, const words::Line& line) {
  if (!(std::fabs(feed) < FEED_LIMIT)) refuseMove(line, Refusal::FeedTooLarge);
  format::OutputBuffer& out = segments_.out();
  char* p = out.reserve(NUMBER_TEXT_CAPACITY + 8);
  std::memcpy(p, "G1", 2);
  p = writeFeed(p + 2, feed);
  *p++ = '\n';
  out.commit(p);
}

// The slicer's planned acceleration back in force, if another is.
void ExactMode::restoreAcceleration() {
  if (std::isnan(lastPlan_) || std::isnan(acceleration_) || acceleration_ == writtenFeed(lastPlan_)) return;
  writeAccelerationLine(lastPlan_, printAndTravel_);
}

void ExactMode::writeAccelerationLine(double acceleration, bool printAndTravel) {
  segments_.out().appendLine(accelerationLine(acceleration, printAndTravel));
  acceleration_ = writtenFeed(acceleration);
}

WrittenState ExactMode::finishPass(const WrittenState& from, double planned, bool printAndTravel) {
  acceleration_ = from.acceleration;
  lastPlan_ = planned, printAndTravel_ = printAndTravel;
  restoreAcceleration();
  turnRate_.stop();
  segments_.begin(from);
  segments_.finishPass();
  WrittenState written = segments_.written();
  written.acceleration = acceleration_;
  return written;
}

}  // namespace converter
