/*
 * Replays one converted line on a simulated polar printer and reports what it changed. The line is
 * parsed into the machine's own words, applied to its firmware state, and read off as the
 * difference between before and after. That state carries over, so lines go to the same machine in
 * file order.
 */
#include "tests/physical/polar_reading.h"

#include <cmath>

#include "machine/kinematics.h"
#include "tests/physical/converter_reading.h"

namespace physical {

namespace {

using machine::E;
using machine::Effect;
using machine::X;
using machine::Y;
using machine::Z;

bool finiteWords(const machine::GcodeLine& line, const char* letters) {
  for (const char* l = letters; *l; ++l)
    if (line.has(*l) && !std::isfinite(line.value(*l))) return false;
  return true;
}

}  // namespace

PolarLine readPolarLine(PolarMachine& machine, std::string_view text) {
  PolarLine line;
  machine::GcodeLine& words = machine.line;
  machine::Firmware& firmware = machine.firmware;
  if (readAsConverted(text, words)) {
    const bool move = words.is('G', 0) || words.is('G', 1);
    if (words.is('G', 2) || words.is('G', 3) || isRunTogetherMove(words)) {
      // The firmware is not touched here, so the point below is still the one from before this
      // line.
      line.unfollowed = true;
    } else {
      const double angleBefore = firmware.position[Y];
      const Effect effect = machine::applyGcodeLine(firmware, words);
      if (effect.kind == Effect::Move) {
        line.moves = words.has('X') || words.has('Y');
        line.run = effect.motion;
        line.finite = finiteWords(words, "XYE");
        line.angleStep = firmware.position[Y] - angleBefore;
        line.extrudes = words.has('E');
        line.filament = effect.motion.extruded;
        line.zChange = effect.motion.to[Z] - effect.motion.from[Z];
      } else if (move) {
        line.finite = finiteWords(words, "XYE");
      } else if (effect.kind == Effect::SetPosition) {
        line.renamesRadius = words.has('X');
        line.renamesAngle = words.has('Y');
        line.finite = finiteWords(words, "Y");
        line.angleRename = firmware.position[Y] - angleBefore;
      }
    }
  }
  // Taken from the machine coordinates, which a G92 leaves alone: renaming 90 degrees to 450 does
  // not move the head.
  line.point = machine::headPoint(machine::Kinematics::Polar, firmware.machine[X], firmware.machine[Y]);
  line.radius = firmware.machine[X];
  return line;
}

}  // namespace physical
