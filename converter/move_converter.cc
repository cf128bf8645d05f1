#include "converter/move_converter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "converter/arc.h"
#include "converter/centre_compensation.h"
#include "converter/degrees.h"
#include "converter/refusal.h"
#include "words/word_value.h"
#include "words/words.h"

namespace converter {

using words::Line;
using words::LineCommand;
using words::MoveWords;
using words::letterOf;
using words::readMoveWords;
using words::splitMoveWords;
using words::wordValue;

namespace {

// Points on an arc are placed from its centre: beyond this radius the
// centre's rounding alone would move them by more than a ten-millionth.
constexpr double ARC_RADIUS_LIMIT = 1e9;
// How far the end of an arc may lie off the circle through its start: more
// than the rounding of three-decimal words ever gives (the real slicer files
// reach 0.0017), far less than a centre that is not the arc's.
constexpr double ARC_END_SLACK = 0.01;
constexpr double ARC_END_SLACK_PER_UNIT_OF_RADIUS = 1e-3;
// Of one console line repeated, this many are shown and the rest counted.
constexpr std::uint64_t REPEATS_SHOWN = 100;

// Within the slack, and no further than the nearer of the two lies from the
// centre: an end at the centre itself has no direction to sweep from.
bool endsOnItsCircle(const Arc& arc) {
  const double larger = std::fmax(arc.startRadius, arc.endRadius);
  const double miss = std::fabs(arc.startRadius - arc.endRadius);
  return miss <= ARC_END_SLACK + ARC_END_SLACK_PER_UNIT_OF_RADIUS * larger &&
         miss <= std::fmin(arc.startRadius, arc.endRadius);
}

}  // namespace

MoveConverter::MoveConverter(MachineState& state, format::OutputBuffer& out, std::ostream& console,
                             const ConversionOptions& options, RunTally* tally, OutputWanted wanted)
    : state_(state),
      out_(out),
      console_(console),
      tally_(tally != nullptr ? *tally : ownTally_),
      mode_(makeOutputMode(options, out, tally_, wanted)),
      printer_(options.printer),
      wanted_(wanted) {}

void MoveConverter::settleState() {
  if (!angleOwed_) return;
  state_.lastKnownAngle = std::atan2(state_.lastKnownY, state_.lastKnownX) * DEGREES_PER_RADIAN;
  angleOwed_ = false;
}

bool MoveConverter::convert(const Line& line, LineCommand command) {
  switch (command) {
    case LineCommand::Move: return convertMove(line);
    case LineCommand::ClockwiseArc: convertArc(line, true); return true;
    case LineCommand::CounterClockwiseArc: convertArc(line, false); return true;
    case LineCommand::SetPosition: return renamePosition(line);
    case LineCommand::AbsolutePositions: state_.modes = {false, false}; return false;
    case LineCommand::RelativePositions: state_.modes = {true, true}; return false;
    case LineCommand::AbsoluteExtruder: state_.modes.relativeExtruder = false; return false;
    case LineCommand::RelativeExtruder: state_.modes.relativeExtruder = true; return false;
    case LineCommand::SpeedFactor:
      takeFileFactor(line, state_.written.fileSpeedFactor, state_.written.lastSpeedFactor);
      return false;
    case LineCommand::FlowFactor:
      takeFileFactor(line, state_.written.fileFlowFactor, state_.written.lastFlowFactor);
      return false;
    case LineCommand::XYPlane: state_.otherPlane = false; return false;
    case LineCommand::OtherPlane: state_.otherPlane = true; return false;
    case LineCommand::Home: home(line.text); return false;
    case LineCommand::NumberedMove:
      refuseMove(line, Refusal::LineNumber);
    case LineCommand::UnspacedMove: refuseMove(line, Refusal::RunTogether);
    case LineCommand::ControlAfterCommand: refuseMove(line, Refusal::ControlAfterCommand);
    case LineCommand::Other: return false;
  }
  return false;
}

// Where a move or arc ends, in the machine's Cartesian frame: an axis
// without a word stays where it is.
Point MoveConverter::targetOf(const MoveWords& move, const Line& line) const {
  if ((move.hasX && !std::isfinite(move.x)) || (move.hasY && !std::isfinite(move.y)))
    refuseMove(line, Refusal::TargetNotFinite);
  if (move.hasE && !std::isfinite(move.e)) refuseMove(line, Refusal::ExtruderNotFinite);
  if (move.hasChecksum) refuseMove(line, Refusal::LineNumber);
  if (state_.homedElsewhere)
    refuseMove(line, Refusal::HomedAlone);
  Point target = {state_.lastKnownX, state_.lastKnownY};
  if (state_.modes.relativeMoves) {
    if (move.hasX) target.x += move.x;
    if (move.hasY) target.y += move.y;
  } else {
    // Adding a zero offset would turn a target of -0 into +0.
    if (move.hasX) target.x = state_.frameShifted ? move.x + state_.frameOffset.x : move.x;
    if (move.hasY) target.y = state_.frameShifted ? move.y + state_.frameOffset.y : move.y;
  }
  if (!std::isfinite(target.x) || !std::isfinite(target.y)) refuseMove(line, Refusal::TargetNotFinite);
  return target;
}

void printEmptyWordLines(std::ostream& console, std::uint64_t before, std::uint64_t count) {
  for (std::uint64_t k = before + 1; k <= before + count && k <= REPEATS_SHOWN; ++k)
    console << words::EMPTY_WORD_LINE << std::endl;
}

void endEmptyWordLines(std::ostream& console, std::uint64_t count) {
  if (count > REPEATS_SHOWN) console << "\u2026 and " << count - REPEATS_SHOWN << " more" << std::endl;
}

void MoveConverter::reportEmptyWords(std::size_t count) {
  printEmptyWordLines(console_, tally_.emptyWordLines, count);
  tally_.emptyWordLines += count;
}

void MoveConverter::endConsole() {
  endEmptyWordLines(console_, tally_.emptyWordLines);
  tally_.emptyWordLines = 0;
}

void MoveConverter::readWords(const Line& line, bool arc) {
  readMoveWords(line.text, arc, state_.modes.relativeMoves, words_, move_);
  reportEmptyWords(move_.emptyWords);
  if (move_.runTogether) refuseMove(line, Refusal::RunTogether);
}

// The move's own F is the file's feed from here on.
Move MoveConverter::moveOf(const Line& line, const MovePath& path) {
  if (move_.hasF) state_.slicerFeed = move_.f;
  return {line,        move_,           path, state_.modes, state_.lastKnownE, state_.z, state_.slicerFeed,
          plannedAcceleration(state_.acceleration, printer_.accel), state_.acceleration.printAndTravel};
}

bool MoveConverter::convertMove(const Line& line) {
  readWords(line, false);
  if (!move_.hasX && !move_.hasY) {
    state_.written = mode_->passOn(moveOf(line, {}), state_.written);
    followExtruderAndZ();
    return false;
  }
  const Point start = {state_.lastKnownX, state_.lastKnownY};
  const MovePath path = {false, start, targetOf(move_, line), {}};
  refuseBeyondBed(path, line);
  writeMove(moveOf(line, path));
  return true;
}

void MoveConverter::convertArc(const Line& line, bool clockwise) {
  if (state_.otherPlane) refuseMove(line, Refusal::ArcOutsideXYPlane);
  readWords(line, true);
  if (move_.hasTurns) refuseMove(line, Refusal::ArcTurns);
  if ((move_.hasI && !std::isfinite(move_.i)) || (move_.hasJ && !std::isfinite(move_.j)) ||
      (move_.hasR && !std::isfinite(move_.r)))
    refuseMove(line, Refusal::ArcCentreNotFinite);
  const Point start = {state_.lastKnownX, state_.lastKnownY};
  const Point target = targetOf(move_, line);
  Arc arc;
  const bool found = move_.hasR ? arcFromRadius(start, target, move_.r, clockwise, arc)
                                : arcFromCentreOffset(start, target, move_.i, move_.j, clockwise, arc);
  if (!found) {
    refuseMove(line, move_.hasR ? Refusal::NoCentreFromRadius
                                : Refusal::NoCentreFromOffset);
  }
  if (!(arc.startRadius < ARC_RADIUS_LIMIT && arc.endRadius < ARC_RADIUS_LIMIT))
    refuseMove(line, Refusal::ArcRadiusTooLarge);
  // A spiral firmware would not follow: with a centre not the arc's (I1e-14),
  // its segments would be many units long.
  if (!endsOnItsCircle(arc)) refuseMove(line, Refusal::ArcOffItsCircle);
  refuseBeyondBed({true, start, target, arc}, line);
  writeMove(moveOf(line, {true, start, target, arc}));
}

// The mode writes the move's lines; the state takes its end: the exact
// target, not the last segment's rounded end, so that rounding does not
// build up from move to move, and the printer's side as the lines left it.
void MoveConverter::writeMove(const Move& move) {
  const MoveEnd end = mode_->writeMove(move, state_.written);
  state_.written = end.written;
  const Point target = move.path.end;
  // The last segment often ends exactly there (an arc's always does): its
  // radius and angle are the target's, bit for bit, and are not worked out
  // again. The bits are compared, as atan2 tells -0 from +0.
  angleOwed_ = false;
  if (sameBits(target.x, end.end.x) && sameBits(target.y, end.end.y)) {
    state_.lastKnownRadius = end.radius;
    state_.lastKnownAngle = end.written.bedAngle;
  } else {
    state_.lastKnownRadius = std::sqrt(target.x * target.x + target.y * target.y);
    // A pass that only follows the state reads the angle at G28 and at its
    // end alone: it is worked out there.
    angleOwed_ = wanted_ == OutputWanted::stateOnly;
    if (!angleOwed_) state_.lastKnownAngle = std::atan2(target.y, target.x) * DEGREES_PER_RADIAN;
  }
  state_.lastKnownX = target.x;
  state_.lastKnownY = target.y;
  followExtruderAndZ();
}

// The printer's own E moves on by an amount, which an absolute E word after
// M82 is measured from; Z likewise.
void MoveConverter::followExtruderAndZ() {
  if (move_.hasE) state_.lastKnownE = state_.modes.relativeExtruder ? state_.lastKnownE + move_.e : move_.e;
  if (move_.hasZ) state_.z = state_.modes.relativeMoves ? state_.z + move_.z : move_.z;
}

void MoveConverter::finishPass() {
  state_.written = mode_->finishPass(state_.written, plannedAcceleration(state_.acceleration, printer_.accel),
                                     state_.acceleration.printAndTravel);
  endConsole();
  const std::string turnLimit = turnLimitSummary(printer_.maxTurnRate, tally_.turnLimit);
  if (!turnLimit.empty()) console_ << turnLimit << std::endl;
}

// The farthest the slicer's path of a move gets from the centre: at an end
// of a line; on an arc also where it sweeps past the point of its circle
// farthest from the centre.
static double farthestRadius(const MovePath& path) {
  auto radiusOf = [](Point p) { return std::sqrt(p.x * p.x + p.y * p.y); };
  double farthest = std::max(radiusOf(path.start), radiusOf(path.end));
  if (!path.isArc) return farthest;
  const Arc& arc = path.arc;
  const double away = std::atan2(arc.centre.y, arc.centre.x);
  // How far round from the start, the way the arc sweeps, that point is.
  double along = std::remainder(away - arc.startDirection, TURN_RADIANS);
  if (arc.sweep < 0) along = -along;
  if (along < 0) along += TURN_RADIANS;
  if (along <= std::fabs(arc.sweep)) farthest = std::max(farthest, radiusOf(arc.at(along / std::fabs(arc.sweep))));
  return farthest;
}

void MoveConverter::refuseBeyondBed(const MovePath& path, const Line& line) const {
  // Without a bed radius, nothing to work out.
  if (!std::isnan(printer_.bedRadius) && !(farthestRadius(path) <= printer_.bedRadius))
    refuseMove(line, Refusal::BeyondBedRadius);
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
  if (z) state_.z = 0;  // where exact mode's next rise starts
  if (!x && !y) return;
  const Point file = {x ? 0 : state_.lastKnownX, y ? 0 : state_.lastKnownY};
  // The printer's radius and angle (radians), homed ones at 0.
  settleState();
  const double radius = x ? 0 : state_.homedElsewhere ? state_.printerRadius : state_.lastKnownRadius;
  const double angle = y ? 0 : state_.homedElsewhere ? state_.printerAngle : state_.lastKnownAngle * RADIANS_PER_DEGREE;
  const double dx = radius * std::cos(angle) - file.x, dy = radius * std::sin(angle) - file.y;
  state_.homedElsewhere = !(std::sqrt(dx * dx + dy * dy) <= 1e-9 * std::max(1.0, radius));
  state_.printerRadius = radius;
  state_.printerAngle = angle;
  // Homing clears a G92 shift: the file's frame is the slicer's again.
  if (x) state_.frameOffset.x = -printer_.centreX;
  if (y) state_.frameOffset.y = -printer_.centreY;
  state_.frameShifted = state_.frameOffset.x != 0 || state_.frameOffset.y != 0 || printer_.centreGiven;
  state_.lastKnownX = file.x;
  state_.lastKnownY = file.y;
  state_.lastKnownRadius = std::sqrt(file.x * file.x + file.y * file.y);
  state_.lastKnownAngle = std::atan2(file.y, file.x) * DEGREES_PER_RADIAN;
  // The printer's radius and angle are 0 where homed: the next lines are
  // written from there.
  if (x) state_.written.machineRadius = 0;
  if (y) state_.written.machineAngle = state_.written.lastEmittedAngle = state_.written.bedAngle = 0;
}

// The file's own M220 or M221: its last S word, when a factor, is what the
// printer holds once the line has passed, and what the bands multiply.
void MoveConverter::takeFileFactor(const Line& line, double& fileFactor, double& printerFactor) {
  words_.clear();
  const words::MoveLineWords split = words::splitMoveWords(line.text, words_);
  bool given = false;
  double value = NAN;
  for (std::size_t k = 1; k < split.commentStart; ++k)
    if (letterOf(words_[k]) == 'S') given = true, value = wordValue(words_[k]);
  if (!given) return;
  if (!isFileFactor(value))
    refuseMove(line, Refusal::FileFactor);
  fileFactor = value;
  printerFactor = value;
}

// G92 X/Y renames the current point in the file's frame. Told to the
// machine, it would set a radius and an angle from Cartesian numbers, so the
// tool shifts its own frame instead and passes the other words on. G92 E
// sets the extruder's position, as firmware does: an absolute E after it is
// measured from there.
bool MoveConverter::renamePosition(const Line& line) {
  words_.clear();
  const words::MoveLineWords split = words::splitMoveWords(line.text, words_);
  if (split.letterInsideWord) refuseMove(line, Refusal::RunTogether);
  const std::size_t comment = split.commentStart;
  bool renamed = false;
  for (std::size_t k = 1; k < comment; ++k) {
    const char letter = letterOf(words_[k]);
    // Exact mode shares Z along moves, from where the machine holds it.
    if (letter == 'Z') state_.z = wordValue(words_[k]);
    if (letter == 'E') {
      state_.lastKnownE = wordValue(words_[k]);
      if (!std::isfinite(state_.lastKnownE)) refuseMove(line, Refusal::PositionNotFinite);
    }
    if (letter != 'X' && letter != 'Y') continue;
    const double value = wordValue(words_[k]);
    if (!std::isfinite(value)) refuseMove(line, Refusal::PositionNotFinite);
    state_.frameShifted = true;
    if (letter == 'X') state_.frameOffset.x = state_.lastKnownX - value;
    if (letter == 'Y') state_.frameOffset.y = state_.lastKnownY - value;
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
  char* p = out_.reserve(line.text.size() + words_.size() + 1);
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

}  // namespace converter
