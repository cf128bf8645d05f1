/*
 * Turns one line of G-code into a CartesianLine by parsing it, classifying it from its words
 * alone, looking for a reason to refuse it, and then running it on the modelled firmware. The
 * firmware's effect supplies the path, filament and Z change. Position and modes persist in
 * CartesianMachine between calls, so lines must be read in file order.
 */
#include "tests/physical/cartesian_reading.h"

#include <cmath>

#include "tests/physical/converter_reading.h"
#include "machine/path_distance.h"

namespace physical {

namespace {

using machine::Effect;
using machine::X;
using machine::Y;
using machine::Z;

// Straight needs an X or Y word, so "G1 E5" and "G1 Z2" give None. An arc needs neither: "G3 I-1"
// is a full circle back to its start.
Motion motionOf(const machine::GcodeLine& line) {
  if (line.letter != 'G' || line.subcode >= 0) return Motion::None;
  if (line.number == 2) return Motion::ClockwiseArc;
  if (line.number == 3) return Motion::CounterClockwiseArc;
  if (line.number <= 1 && (line.has('X') || line.has('Y'))) return Motion::Straight;
  return Motion::None;
}

// A letter inside a parameter word: run into it ("X10Y5") or read into its
// number ("X1e5", "X0x8"), which the converter does not read as firmware may.
bool hasLetterInsideAWord(const machine::GcodeLine& line) {
  if (line.runTogether) return true;
  for (const machine::Word& word : line.words)
    for (char c : word.text.substr(word.text.empty() ? 0 : 1))
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

// What the converter cannot rewrite faithfully, so must refuse.
const char* refusalOf(const machine::Firmware& firmware, const machine::GcodeLine& line, Motion motion) {
  // Comes before the motion test because "G1X5Y5" is classified as None and would otherwise pass.
  if (isRunTogetherCommand(line)) return "move with its words run together";
  if (line.is('G', 92) && hasLetterInsideAWord(line)) return "rename with its words run together";
  // Wider than `motion`: "G1 E1.5F300" has no X or Y but is still refused.
  const bool moveCommand = line.letter == 'G' && line.subcode < 0 && line.number <= 3;
  if (moveCommand && hasLetterInsideAWord(line)) return "move with its words run together";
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

// A path the converter refuses: longer than any printer, or a spiral from a
// start and an end further apart from the centre than their words' rounding.
const char* refusalOfPath(const machine::PathPiece& path) {
  // The negated comparison also refuses a NaN length.
  if (!(machine::lengthOf(path) <= 100000)) return "move longer than 100000 units";
  const double miss = std::fabs(path.shape.endRadius - path.shape.startRadius);
  // Radii 10 and 10.019 miss by 0.019, within 0.01 + 0.010019. The second bound matters on tiny
  // arcs: radii 0.001 and 0.008 miss by 0.007, under 0.01 but more than the smaller radius.
  if (path.arc && !(miss <= 0.01 + 1e-3 * std::fmax(path.shape.startRadius, path.shape.endRadius) &&
                    miss <= std::fmin(path.shape.startRadius, path.shape.endRadius)))
    return "arc whose end is not on its circle";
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
  // Returns before the firmware runs the line, so "G091G1" leaves the modes as they were.
  if (isRunTogetherCommand(words)) return line;
  const Effect effect = machine::applyGcodeLine(firmware, words);
  line.motion = motion;
  if (effect.kind == Effect::Move) {
    const machine::Motion& m = effect.motion;
    line.run = m;
    const Point from = {m.from[X], m.from[Y]}, to = {m.to[X], m.to[Y]};
    if (m.arc && m.axisP == X) {
      line.path = machine::arcPiece(from, to, m.plan.centre, motion == Motion::ClockwiseArc);
    } else {
      line.path = machine::straightPiece(from, to);
    }
    // The first reason found is kept.
    line.refusal = line.refusal ? line.refusal : refusalOfPath(line.path);
    if (words.has('E')) {
      line.extrudes = true;
      line.relativeExtrusion = firmware.relativeExtrusion;
      // Read after the line has run, so this is already the target.
      line.extruderTarget = firmware.position[machine::E];
      line.filament = m.extruded;
    }
    line.zChange = m.to[Z] - m.from[Z];
  } else if (motion != Motion::None && !line.refusal) {
    line.refusal = "R arc that ends where it starts";  // the only arc the firmware does not plan
  }
  line.renamesXY = effect.kind == Effect::SetPosition && (words.has('X') || words.has('Y'));
  // A G28 without axis words homes X and Y too; "G28 Z0" does not.
  const bool namesAxis = words.has('X') || words.has('Y') || words.has('Z');
  line.homesXY = effect.kind == Effect::Home && (!namesAxis || words.has('X') || words.has('Y'));
  return line;
}

}  // namespace physical
