#include "tests/physical/cartesian_reading.h"

#include <cmath>

namespace physical {

namespace {

// Where a move's X and Y words send the head, in the machine's frame.
Point targetOf(const CartesianMachine& machine, const GcodeWords& words) {
  const Point head = machine.head;
  if (machine.relativeMoves) return {head.x + valueOr(words, 'X', 0), head.y + valueOr(words, 'Y', 0)};
  const std::string_view* x = lastWord(words, 'X');
  const std::string_view* y = lastWord(words, 'Y');
  return {x ? numberOf(*x) - machine.shift.x : head.x, y ? numberOf(*y) - machine.shift.y : head.y};
}

// An arc's centre from R: on the perpendicular bisector of the chord, on the
// side that makes the arc shorter than half a turn (R > 0) or longer (R < 0);
// the chord's middle when the chord is longer than the diameter.
Point centreFromRadius(Point from, Point to, double r, bool clockwise) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double chord = std::sqrt(dx * dx + dy * dy);
  const Point middle = {(from.x + to.x) / 2, (from.y + to.y) / 2};
  const double half = chord / 2;
  if (half >= std::fabs(r)) return middle;
  const double toCentre = std::sqrt(r * r - half * half);
  // Walking from start to end, a clockwise short arc has its centre on the right.
  const double side = (clockwise == (r > 0)) ? -1 : 1;
  return {middle.x + side * toCentre * (-dy / chord), middle.y + side * toCentre * (dx / chord)};
}

void readArc(CartesianMachine& machine, const GcodeWords& words, bool clockwise,
             CartesianLine& line) {
  line.motion = clockwise ? Motion::ClockwiseArc : Motion::CounterClockwiseArc;
  const Point from = machine.head;
  const Point to = targetOf(machine, words);
  Point centre;
  if (!machine.xyPlane) line.refusal = "arc outside the XY plane";
  if (hasWord(words, 'P')) line.refusal = "arc with a P word";
  if (hasWord(words, 'R')) {
    const double r = valueOr(words, 'R', 0);
    if (r == 0) line.refusal = "arc with R 0";
    if (to.x == from.x && to.y == from.y) line.refusal = "R arc that ends where it starts";
    centre = centreFromRadius(from, to, r, clockwise);
  } else {
    const double i = valueOr(words, 'I', 0), j = valueOr(words, 'J', 0);
    if (i == 0 && j == 0) line.refusal = "arc without a centre";
    centre = {from.x + i, from.y + j};
  }
  line.path = arcPiece(from, to, centre, clockwise);
  // Firmware would not follow the spiral from a start and an end that lie
  // further apart from the centre than the rounding of their words.
  const PathPiece& p = line.path;
  if (line.refusal == nullptr &&
      !(std::fabs(p.endRadius - p.startRadius) <= 0.01 + 1e-3 * std::fmax(p.startRadius, p.endRadius)))
    line.refusal = "arc whose end is not on its circle";
  machine.head = to;
}

void readMoveCommand(CartesianMachine& machine, const GcodeWords& words, int arc,
                     CartesianLine& line) {
  if (arc != 0) {
    readArc(machine, words, arc < 0, line);
  } else if (hasWord(words, 'X') || hasWord(words, 'Y')) {
    line.motion = Motion::Straight;
    const Point to = targetOf(machine, words);
    line.path = straightPiece(machine.head, to);
    machine.head = to;
  }
  const OtherAxesMove other = moveOtherAxes(machine, words);
  if (other.extrudes) {
    line.extrudes = true;
    line.relativeExtrusion = machine.relativeExtrusion;
    line.extruderTarget = machine.extruder;
    line.filament = other.filament;
  }
  line.zChange = other.zChange;
}

// G92: the named axes take the given values where the head stands. X and Y
// move the file's frame against the machine's.
void renamePosition(CartesianMachine& machine, const GcodeWords& words, CartesianLine& line) {
  if (const std::string_view* x = lastWord(words, 'X')) {
    machine.shift.x = numberOf(*x) - machine.head.x;
    line.renamesXY = true;
  }
  if (const std::string_view* y = lastWord(words, 'Y')) {
    machine.shift.y = numberOf(*y) - machine.head.y;
    line.renamesXY = true;
  }
  machine.z = valueOr(words, 'Z', machine.z);
  machine.extruder = valueOr(words, 'E', machine.extruder);
}

// Firmware ends a word's number at the next letter: X10Y10, Y10E1 and X1e5
// are two words each.
bool hasLetterAfterItsNumber(const GcodeWords& words) {
  for (std::string_view word : words.parameters)
    for (char c : word.substr(1))
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

}  // namespace

CartesianLine readCartesianLine(CartesianMachine& machine, std::string_view text,
                                GcodeWords& words) {
  CartesianLine line;
  readWords(text, words);
  const bool numbered = words.numbered;
  const std::string_view c = words.command;
  const bool straight = isCommand(c, 'G', 0) || isCommand(c, 'G', 1);
  const int arc = isCommand(c, 'G', 2) ? -1 : isCommand(c, 'G', 3) ? 1 : 0;
  if (isRunTogetherMove(c)) {
    // Firmware runs "G1X10Y5" as a move; the tool would have to keep the
    // words' text apart to rewrite it.
    line.refusal = "move with its words run together";
  } else if (straight || arc != 0) {
    readMoveCommand(machine, words, arc, line);
    bool checksum = false;
    for (std::string_view word : words.parameters) checksum = checksum || word.find('*') != word.npos;
    if (line.motion != Motion::None && (numbered || checksum))
      line.refusal = "move with a line number or checksum";
    if (line.motion != Motion::None && line.refusal == nullptr && !(lengthOf(line.path) <= 100000))
      line.refusal = "move longer than 100000 units";
    if (hasLetterAfterItsNumber(words)) line.refusal = "move with its words run together";
  } else if (followMoveMode(machine, c)) {
    // G90, G91, M82, M83
  } else if (isCommand(c, 'G', 92)) {
    renamePosition(machine, words, line);
    if (hasLetterAfterItsNumber(words)) line.refusal = "rename with its words run together";
  } else if (isCommand(c, 'G', 17)) {
    machine.xyPlane = true;
  } else if (isCommand(c, 'G', 18) || isCommand(c, 'G', 19)) {
    machine.xyPlane = false;
  }
  return line;
}

}  // namespace physical
