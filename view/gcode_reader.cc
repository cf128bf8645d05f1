/*
 * Runs G-code through the firmware model and hands back one drawable step per call. Modes,
 * position and factors live in the reader and carry over between calls, so its totals cover just
 * the lines read so far and are complete once nextStep returns false.
 */
#include "view/gcode_reader.h"

#include <cmath>
#include <string_view>

#include "machine/motion_time.h"
#include "view/head_path.h"

namespace view {
namespace {

// An arc counts even when it ends where it began, as a full circle does.
bool movesXY(const Motion& m) { return m.from[X] != m.to[X] || m.from[Y] != m.to[Y] || m.arc; }

}  // namespace

bool nextStep(GcodeReader& reader, Step& step) {
  std::string_view text;
  while (reader.lines.nextLine(text)) {
    ++reader.lineNumber;
    if (!machine::readGcodeLine(text, reader.line)) continue;
    // Read before the line is applied, so the step carries the factor its line started with: 2 fed
    // at 60 adds 1.2.
    double flow = reader.firmware.flowFactor;
    Effect effect = machine::applyGcodeLine(reader.firmware, reader.line);
    if (effect.kind == Effect::Move) {
      const Motion& m = effect.motion;
      double fed = m.extruded;
      reader.filament += fed;
      reader.filamentWithFlow += fed * flow / 100;
      const double seconds = machine::durationOf(m);
      if (std::isinf(seconds))
        ++reader.untimedMoves;
      else
        reader.seconds += seconds;
      // Counted before the test below: a line naming X or Y without moving the head still counts.
      if (effect.namesXY) ++reader.motionLines;
      if (!movesXY(m)) continue;
      step = Step{};
      step.kind = fed > 0 ? Step::Extrusion : Step::Travel;
      step.line = reader.lineNumber;
      step.z = m.to[Z];
      step.motion = m;
      step.speedFactor = reader.firmware.speedFactor;
      step.flowFactor = flow;
      return true;
    }
    if (effect.kind == Effect::SetPosition && (reader.line.has('X') || reader.line.has('Y'))) {
      step = Step{};
      step.kind = Step::Frame;
      step.line = reader.lineNumber;
      step.z = reader.firmware.position[Z];
      step.motion.from = effect.before;
      step.motion.to = reader.firmware.position;
      step.machine = reader.firmware.machine;
      step.speedFactor = reader.firmware.speedFactor;
      step.flowFactor = flow;
      return true;
    }
  }
  return false;
}

}  // namespace view
