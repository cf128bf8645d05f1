#include "tests/physical/cartesian_reading.h"

#include "tests/physical/converter_reading.h"

namespace physical {

namespace {

using machine::Effect;
using machine::X;
using machine::Y;
using machine::Z;

Motion motionOf(const machine::GcodeLine& line) {
  if (line.letter != 'G' || line.subcode >= 0) return Motion::None;
  if (line.number == 2) return Motion::ClockwiseArc;
  if (line.number == 3) return Motion::CounterClockwiseArc;
  if (line.number <= 1 && (line.has('X') || line.has('Y'))) return Motion::Straight;
  return Motion::None;
}

// What the converter cannot rewrite faithfully, so must refuse.
const char* refusalOf(const machine::Firmware& firmware, const machine::GcodeLine& line, Motion motion) {
  if (isRunTogetherMove(line)) return "move with its words run together";
  if (motion == Motion::None) return nullptr;
  if (line.numbered || line.checksummed) return "move with a line number or checksum";
  if (motion == Motion::Straight) return nullptr;
  if (line.has('R')) {
    if (line.value('R') == 0) return "arc with R 0";
  } else if (line.valueOr('I', 0) == 0 && line.valueOr('J', 0) == 0) {
    return "arc without a centre";
  }
  if (line.has('P')) return "arc with a P word";
  if (firmware.plane != 17) return "arc outside the XY plane";
  return nullptr;
}

}  // namespace

CartesianLine readCartesianLine(CartesianMachine& machine, std::string_view text) {
  CartesianLine line;
  machine::GcodeLine& words = machine.line;
  if (!readAsConverted(text, words)) return line;
  machine::Firmware& firmware = machine.firmware;
  const Motion motion = motionOf(words);
  line.refusal = refusalOf(firmware, words, motion);
  if (isRunTogetherMove(words)) return line;
  const Effect effect = machine::applyGcodeLine(firmware, words);
  line.motion = motion;
  if (effect.kind == Effect::Move) {
    const machine::Motion& m = effect.motion;
    const Point from = {m.from[X], m.from[Y]}, to = {m.to[X], m.to[Y]};
    if (m.arc && m.axisP == X) {
      line.path = machine::arcPiece(from, to, m.plan.centre, motion == Motion::ClockwiseArc);
    } else {
      line.path = machine::straightPiece(from, to);
    }
    if (words.has('E')) {
      line.extrudes = true;
      line.relativeExtrusion = firmware.relativeExtrusion;
      line.extruderTarget = firmware.position[machine::E];
      line.filament = m.extruded;
    }
    line.zChange = m.to[Z] - m.from[Z];
  } else if (motion != Motion::None && !line.refusal) {
    line.refusal = "R arc that ends where it starts";  // the only arc the firmware does not plan
  }
  line.renamesXY = effect.kind == Effect::SetPosition && (words.has('X') || words.has('Y'));
  const bool namesAxis = words.has('X') || words.has('Y') || words.has('Z');
  line.homesXY = effect.kind == Effect::Home && (!namesAxis || words.has('X') || words.has('Y'));
  return line;
}

}  // namespace physical
