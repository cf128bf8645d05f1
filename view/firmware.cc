/*
 * Follows the machine's position and modes from line to line and reports the motion each line asks
 * for. Lines must be applied in file order to the same Firmware, since a target depends on the
 * position and modes left by the lines before. Handlers that change the position copy the old one
 * into the Effect first. motionPoint then turns a reported Motion into points along it.
 */
#include "view/firmware.h"

#include <cmath>

namespace view {
namespace {

// Indexed by Axis, so the order must match that enum.
constexpr char AXIS_LETTERS[4] = {'X', 'Y', 'Z', 'E'};

// An axis the line does not name keeps its position. With E at 5, "E0.5" leads to 5.5 in relative
// extrusion and to 0.5 in absolute.
Position targetOf(const Firmware& firmware, const GcodeLine& line) {
  Position target = firmware.position;
  for (int axis = X; axis <= E; ++axis) {
    char letter = AXIS_LETTERS[axis];
    if (!line.has(letter)) continue;
    bool relative = axis == E ? firmware.relativeExtrusion : firmware.relativeMoves;
    target[axis] = relative ? firmware.position[axis] + line.value(letter) : line.value(letter);
  }
  return target;
}

bool namesAnyAxis(const GcodeLine& line) {
  return line.has('X') || line.has('Y') || line.has('Z') || line.has('E');
}

Effect straightMove(Firmware& firmware, const GcodeLine& line) {
  Effect effect;
  if (!namesAnyAxis(line)) return effect;  // a feed rate alone
  effect.kind = Effect::Move;
  effect.namesXY = line.has('X') || line.has('Y');
  effect.motion.from = firmware.position;
  effect.motion.to = targetOf(firmware, line);
  effect.motion.rapid = line.number == 0;
  firmware.position = effect.motion.to;
  return effect;
}

// G17: XY with I, J; G18: ZX with K, I; G19: YZ with J, K.
struct Plane {
  // Indexes into Position; the offset letters below are in the same order.
  int p, q;
  char offsetP, offsetQ;
};
Plane planeOf(int plane) {
  if (plane == 18) return {Z, X, 'K', 'I'};
  if (plane == 19) return {Y, Z, 'J', 'K'};
  return {X, Y, 'I', 'J'};
}

Effect arcMove(Firmware& firmware, const GcodeLine& line) {
  Plane plane = planeOf(firmware.plane);
  Position target = targetOf(firmware, line);
  ArcWords words;
  words.clockwise = line.number == 2;
  // R0 counts as no R at all, so the arc then falls back on its offsets.
  words.hasRadius = line.has('R') && line.value('R') != 0;
  words.radius = line.value('R');
  words.offsetP = line.value(plane.offsetP);
  words.offsetQ = line.value(plane.offsetQ);
  // The bounds keep the conversion to int in range; the fraction is dropped, so P2.7 adds 2
  // circles and P0.5 none.
  words.extraTurns = line.has('P') && line.value('P') >= 1 && line.value('P') < 1e6
                         ? static_cast<int>(line.value('P'))
                         : 0;
  // A reference, not a copy: it must be read into the Effect before firmware.position is assigned
  // below.
  const Position& from = firmware.position;
  auto plan = planArc(from[plane.p], from[plane.q], target[plane.p], target[plane.q], words);
  Effect effect;
  // A refused arc leaves the whole position as it was, Z and E included.
  if (!plan) return effect;
  effect.kind = Effect::Move;
  // Set even without an X or Y word: "G2 I5" is a full circle, and each of the three planes
  // contains X or Y.
  effect.namesXY = true;
  effect.motion.from = from;
  effect.motion.to = target;
  effect.motion.arc = true;
  effect.motion.axisP = plane.p;
  effect.motion.axisQ = plane.q;
  effect.motion.plan = *plan;
  firmware.position = target;
  return effect;
}

Effect setPosition(Firmware& firmware, const GcodeLine& line) {
  Effect effect;
  if (!namesAnyAxis(line)) return effect;  // bare G92: Marlin changes nothing
  effect.kind = Effect::SetPosition;
  effect.before = firmware.position;
  for (int axis = X; axis <= E; ++axis)
    if (line.has(AXIS_LETTERS[axis])) firmware.position[axis] = line.value(AXIS_LETTERS[axis]);
  return effect;
}

Effect home(Firmware& firmware, const GcodeLine& line) {
  Effect effect;
  effect.kind = Effect::Home;
  effect.before = firmware.position;
  bool named = line.has('X') || line.has('Y') || line.has('Z');
  // Without a named axis all three go to 0; the loop stops at Z, so E keeps its value.
  for (int axis = X; axis <= Z; ++axis)
    if (!named || line.has(AXIS_LETTERS[axis])) firmware.position[axis] = 0;
  return effect;
}

}  // namespace

Effect applyGcodeLine(Firmware& firmware, const GcodeLine& line) {
  // A subcode makes it another command: G92.1 must not act as G92.
  if (line.subcode >= 0) return {};
  if (line.letter == 'G') {
    switch (line.number) {
      case 0: case 1: return straightMove(firmware, line);
      case 2: case 3: return arcMove(firmware, line);
      case 17: case 18: case 19: firmware.plane = line.number; return {};
      case 28: return home(firmware, line);
      // This also overrides an earlier M83, so relative extrusion has to be asked for again after
      // G90.
      case 90: firmware.relativeMoves = firmware.relativeExtrusion = false; return {};
      case 91: firmware.relativeMoves = firmware.relativeExtrusion = true; return {};
      case 92: return setPosition(firmware, line);
      default: return {};
    }
  }
  if (line.letter == 'M') {
    if (line.number == 82) firmware.relativeExtrusion = false;
    if (line.number == 83) firmware.relativeExtrusion = true;
    // Without the test for S, a bare M220 would set the factor to 0.
    if (line.number == 220 && line.has('S')) firmware.speedFactor = line.value('S');
    if (line.number == 221 && line.has('S')) firmware.flowFactor = line.value('S');
  }
  return {};
}

Position motionPoint(const Motion& motion, double t) {
  // Returned as stored, because the sums below could miss the end by a rounding error.
  if (t >= 1) return motion.to;
  Position point;
  for (int axis = X; axis <= E; ++axis)
    point[axis] = motion.from[axis] + t * (motion.to[axis] - motion.from[axis]);
  // Only the plane's two axes are replaced; the third axis and E keep their straight values, which
  // makes a helix when Z changes.
  if (motion.arc) {
    double angle = motion.plan.startAngle + t * motion.plan.sweep;
    point[motion.axisP] = motion.plan.centreP + motion.plan.radius * std::cos(angle);
    point[motion.axisQ] = motion.plan.centreQ + motion.plan.radius * std::sin(angle);
  }
  return point;
}

}  // namespace view
