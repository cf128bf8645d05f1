#include "tests/physical/polar_reading.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace physical {

namespace {

Point headOf(const PolarMachine& machine) {
  const double r = machine.radius - machine.radiusOffset;
  // The angle reduced to one turn first: radians of a large angle lose digits.
  const double radians = std::fmod(machine.angle - machine.angleOffset, 360.0) * (std::numbers::pi / 180);
  return {r * std::cos(radians), r * std::sin(radians)};
}

void readMove(PolarMachine& machine, const GcodeWords& words, PolarLine& line) {
  const std::string_view* x = lastWord(words, 'X');
  const std::string_view* y = lastWord(words, 'Y');
  if (x || y) {
    line.moves = true;
    const double before = machine.angle;
    if (x) {
      const double v = numberOf(*x);
      line.finite = line.finite && std::isfinite(v);
      machine.radius = machine.relativeMoves ? machine.radius + v : v;
    }
    if (y) {
      const double v = numberOf(*y);
      line.finite = line.finite && std::isfinite(v);
      machine.angle = machine.relativeMoves ? machine.angle + v : v;
    }
    line.angleStep = machine.angle - before;
  }
  const OtherAxesMove other = moveOtherAxes(machine, words);
  if (other.extrudes) {
    line.finite = line.finite && std::isfinite(other.extruder);
    line.extrudes = true;
    line.filament = other.filament;
  }
  line.zChange = other.zChange;
}

// G92: the named coordinates take the given values where the head stands.
void renamePosition(PolarMachine& machine, const GcodeWords& words, PolarLine& line) {
  if (const std::string_view* x = lastWord(words, 'X')) {
    const double v = numberOf(*x);
    machine.radiusOffset += v - machine.radius;
    machine.radius = v;
    line.renamesRadius = true;
  }
  if (const std::string_view* y = lastWord(words, 'Y')) {
    const double v = numberOf(*y);
    line.finite = std::isfinite(v);
    line.angleRename = v - machine.angle;
    machine.angleOffset += line.angleRename;
    machine.angle = v;
    line.renamesAngle = true;
  }
  machine.z = valueOr(words, 'Z', machine.z);
  machine.extruder = valueOr(words, 'E', machine.extruder);
}

int percentOf(const GcodeWords& words, int otherwise) {
  const std::string_view* s = lastWord(words, 'S');
  const double v = s ? numberOf(*s) : NAN;
  return v > -1e9 && v < 1e9 ? static_cast<int>(v) : otherwise;
}

}  // namespace

PolarLine readPolarLine(PolarMachine& machine, std::string_view text, GcodeWords& words) {
  PolarLine line;
  readWords(text, words);
  const std::string_view c = words.command;
  if (isCommand(c, 'G', 0) || isCommand(c, 'G', 1)) {
    readMove(machine, words, line);
  } else if (isCommand(c, 'G', 2) || isCommand(c, 'G', 3) || isRunTogetherMove(c)) {
    line.unfollowed = true;
  } else if (followMoveMode(machine, c)) {
    // G90, G91, M82, M83
  } else if (isCommand(c, 'G', 92)) {
    renamePosition(machine, words, line);
  } else if (isCommand(c, 'M', 220)) {
    machine.speedFactor = percentOf(words, machine.speedFactor);
  } else if (isCommand(c, 'M', 221)) {
    machine.flowFactor = percentOf(words, machine.flowFactor);
  }
  line.point = headOf(machine);
  line.radius = machine.radius - machine.radiusOffset;
  return line;
}

}  // namespace physical
