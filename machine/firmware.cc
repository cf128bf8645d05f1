/*
 * Keeps a model of the machine's state and steps it through a program one parsed line at a time.
 * Lines must be applied in file order, because modes, feed, plane and G92 shifts set by one line
 * decide how later ones are read. A move is first worked out from the unchanged state, then its
 * end is stored as the next start. The resulting motion can be sampled afterwards without the
 * state, since it carries its own ends, feed and arc plan.
 */
#include "machine/firmware.h"

#include <cmath>

namespace machine {
namespace {

// Indexed by Axis, so the order must match that enum.
constexpr char AXIS_LETTERS[4] = {'X', 'Y', 'Z', 'E'};

// The number of `letter` when the line has one and it is finite.
bool finiteValue(const GcodeLine& line, char letter, double& value) {
  // On failure `value` is left untouched, so callers must not read it unless they set it
  // beforehand.
  if (!line.has(letter) || !std::isfinite(line.value(letter))) return false;
  value = line.value(letter);
  return true;
}

// Where the words send the coordinates and the machine.
void targetOf(const Firmware& firmware, const GcodeLine& line, Position& coordinates, Position& machine) {
  coordinates = firmware.position;
  machine = firmware.machine;
  for (int axis = X; axis <= E; ++axis) {
    double value;
    if (!finiteValue(line, AXIS_LETTERS[axis], value)) continue;
    // E follows its own mode, so M82 after G91 gives relative moves with absolute extrusion. A
    // relative word steps both positions equally and leaves the shift valid. An absolute one goes
    // through the shift: at machine X10 renamed to 0 the shift is -10, so X5 sends the machine to
    // 15.
    if (axis == E ? firmware.relativeExtrusion : firmware.relativeMoves) {
      coordinates[axis] += value;
      machine[axis] += value;
    } else {
      coordinates[axis] = value;
      machine[axis] = value - firmware.shift[axis];
    }
  }
}

bool namesAnyAxis(const GcodeLine& line) {
  return line.has('X') || line.has('Y') || line.has('Z') || line.has('E');
}

// The motion the line asks for; `coordinates` receives where it names.
Motion motionFrom(const Firmware& firmware, const GcodeLine& line, Position& coordinates) {
  Motion motion;
  motion.from = firmware.machine;
  targetOf(firmware, line, coordinates, motion.to);
  motion.extruded = coordinates[E] - firmware.position[E];
  motion.rapid = line.number == 0;
  motion.feed = firmware.feed;
  motion.speedFactor = firmware.speedFactor;
  return motion;
}

void followFeed(Firmware& firmware, const GcodeLine& line) {
  double feed;
  if (finiteValue(line, 'F', feed)) firmware.feed = feed;
}

Effect straightMove(Firmware& firmware, const GcodeLine& line) {
  Effect effect;
  // Comes before the axis check so that a line with only F still changes the feed, and before the
  // motion is built so that it carries the new one.
  followFeed(firmware, line);
  if (!namesAnyAxis(line)) return effect;  // a feed rate alone
  effect.kind = Effect::Move;
  effect.namesXY = line.has('X') || line.has('Y');
  Position coordinates;
  effect.motion = motionFrom(firmware, line, coordinates);
  firmware.position = coordinates;
  firmware.machine = effect.motion.to;
  return effect;
}

// G17: XY with I, J; G18: ZX with K, I; G19: YZ with J, K.
struct Plane {
  int p, q;
  char offsetP, offsetQ;
};
// The order within each pair fixes which way is counter-clockwise: swapping P and Q would mirror
// the plane and turn G2 into G3.
Plane planeOf(int plane) {
  if (plane == 18) return {Z, X, 'K', 'I'};
  if (plane == 19) return {Y, Z, 'J', 'K'};
  return {X, Y, 'I', 'J'};
}

ArcWords arcWordsOf(const GcodeLine& line, const Plane& plane) {
  ArcWords words;
  words.clockwise = line.number == 2;
  words.hasRadius = finiteValue(line, 'R', words.radius) && words.radius != 0;
  if (!finiteValue(line, plane.offsetP, words.offsetP)) words.offsetP = 0;
  if (!finiteValue(line, plane.offsetQ, words.offsetQ)) words.offsetQ = 0;
  const double turns = line.valueOr('P', 0);
  // Fractions are dropped, so P2.7 adds 2 turns and P0.5 none. NaN fails both comparisons and
  // gives 0, and the upper bound keeps the cast within int.
  words.extraTurns = turns >= 1 && turns < 1e6 ? static_cast<int>(turns) : 0;
  return words;
}

Effect arcMove(Firmware& firmware, const GcodeLine& line) {
  const Plane plane = planeOf(firmware.plane);
  followFeed(firmware, line);
  Position coordinates;
  Motion motion = motionFrom(firmware, line, coordinates);
  const Position& from = motion.from;
  const Position& to = motion.to;
  auto plan = planArc({from[plane.p], from[plane.q]}, {to[plane.p], to[plane.q]}, arcWordsOf(line, plane));
  Effect effect;
  // A refused arc leaves the positions as they were, but its F has already taken effect.
  if (!plan) return effect;
  effect.kind = Effect::Move;
  // Set in whatever plane, and also when the line has offsets alone, as a full circle may.
  effect.namesXY = true;
  motion.arc = true;
  motion.axisP = plane.p;
  motion.axisQ = plane.q;
  motion.plan = *plan;
  effect.motion = motion;
  firmware.position = coordinates;
  firmware.machine = motion.to;
  return effect;
}

Effect setPosition(Firmware& firmware, const GcodeLine& line) {
  Effect effect;
  if (!namesAnyAxis(line)) return effect;  // bare G92: Marlin changes nothing
  effect.kind = Effect::SetPosition;
  effect.before = firmware.position;
  for (int axis = X; axis <= E; ++axis) {
    double value;
    if (!finiteValue(line, AXIS_LETTERS[axis], value)) continue;
    // Measured from the machine's position, not added to the old shift, so repeated G92s don't
    // pile up rounding: after Y6e16, a G92 Y0 at machine Y1 gives exactly -1.
    firmware.shift[axis] = value - firmware.machine[axis];
    firmware.position[axis] = value;
  }
  return effect;
}

Effect home(Firmware& firmware, const GcodeLine& line) {
  Effect effect;
  effect.kind = Effect::Home;
  effect.before = firmware.position;
  const bool named = line.has('X') || line.has('Y') || line.has('Z');
  for (int axis = X; axis <= Z; ++axis) {
    // Tests for the word alone, so X homes whatever number follows it.
    if (named && !line.has(AXIS_LETTERS[axis])) continue;
    firmware.position[axis] = firmware.machine[axis] = firmware.shift[axis] = 0;
  }
  return effect;
}

void setFactor(const GcodeLine& line, double& factor) {
  double value;
  if (finiteValue(line, 'S', value)) factor = value;
}

}  // namespace

namespace {

// The smaller of the positive finite values of two words; `otherwise`
// without either.
double smallerOf(const GcodeLine& line, char a, char b, double otherwise) {
  // NaN stands for no usable value so far. P500 T1000 gives 500; P0 T1000 gives 1000, as 0 is
  // skipped.
  double value = NAN;
  for (const char letter : {a, b}) {
    const double v = line.valueOr(letter, NAN);
    if (std::isfinite(v) && v > 0) value = std::isnan(value) ? v : std::fmin(value, v);
  }
  return std::isnan(value) ? otherwise : value;
}

void setAcceleration(const GcodeLine& line, Firmware& firmware) {
  const double s = line.valueOr('S', NAN);
  if (std::isfinite(s) && s > 0) {
    firmware.acceleration = s;
    return;
  }
  // Reached only without a positive finite S. Passing the current value as the fallback keeps it
  // when P and T are unusable too.
  firmware.acceleration = smallerOf(line, 'P', 'T', firmware.acceleration);
}

}  // namespace

Effect applyGcodeLine(Firmware& firmware, const GcodeLine& line) {
  // A subcode makes a different command: G92.1 must not be taken for G92.
  if (line.subcode >= 0) return {};
  if (line.letter == 'G') {
    switch (line.number) {
      case 0: case 1: return straightMove(firmware, line);
      case 2: case 3: return arcMove(firmware, line);
      case 17: case 18: case 19: firmware.plane = line.number; return {};
      case 28: return home(firmware, line);
      case 90: firmware.relativeMoves = firmware.relativeExtrusion = false; return {};
      case 91: firmware.relativeMoves = firmware.relativeExtrusion = true; return {};
      case 92: return setPosition(firmware, line);
      default: return {};
    }
  }
  if (line.letter == 'M') {
    if (line.number == 82) firmware.relativeExtrusion = false;
    if (line.number == 83) firmware.relativeExtrusion = true;
    if (line.number == 220) setFactor(line, firmware.speedFactor);
    if (line.number == 221) setFactor(line, firmware.flowFactor);
    if (line.number == 204) setAcceleration(line, firmware);
    if (line.number == 201) firmware.accelerationLimit = smallerOf(line, 'X', 'Y', firmware.accelerationLimit);
  }
  return {};
}

double accelerationInForce(const Firmware& firmware, double otherwise) {
  const double limit = firmware.accelerationLimit;
  // NaN means unset and is tested for explicitly. With M204 at 3000 and M201 at 1000 the result is
  // 1000.
  if (!std::isnan(firmware.acceleration)) return std::isnan(limit) ? firmware.acceleration : std::fmin(firmware.acceleration, limit);
  return std::isnan(limit) ? otherwise : limit;
}

Position motionPoint(const Motion& motion, double t) {
  // Returned directly because interpolation could round, and because an arc's planned circle keeps
  // the start's radius and may miss the end.
  if (t >= 1) return motion.to;
  Position point;
  for (int axis = X; axis <= E; ++axis)
    point[axis] = motion.from[axis] + t * (motion.to[axis] - motion.from[axis]);
  // Replaces the straight values of the plane's two axes only; the third axis and E stay linear in
  // t, which makes a helix when the third one changes.
  if (motion.arc) {
    const Point p = pointAt(motion.plan, t);
    point[motion.axisP] = p.x;
    point[motion.axisQ] = p.y;
  }
  return point;
}

}  // namespace machine
