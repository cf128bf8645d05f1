// Near the centre the head sweeps little distance per degree: speed goes up,
// and flow, nearer still, goes down.
#pragma once

#include <string_view>

#include "converter/machine_state.h"
#include "format/output_buffer.h"

namespace converter {

// At and beyond this radius speed and flow are both 100: the speed band, the
// wider of the two, ends here.
constexpr double OUTSIDE_EVERY_BAND = 25;

inline int speedPercentForRadius(double radius) {
  if (!(radius < OUTSIDE_EVERY_BAND)) return 100;
  int speed = 300 - 10 * static_cast<int>(radius);
  return speed <= 99 ? 100 : speed;
}

inline int flowPercentForRadius(double radius) {
  if (!(radius < 5)) return 100;
  int flow = 25 * static_cast<int>(radius);
  return flow <= 24 ? 60 : flow;
}

// Writes `command` ("M220 S" or "M221 S") followed by `percent` as a line.
void writeOverride(std::string_view command, int percent, format::OutputBuffer& out);

// Writes "M220 S<speed>" and "M221 S<flow>" lines for a segment ending at
// `radius`, each only when it differs from the value last written. Called
// for every segment near the centre, where the lines themselves are rare.
inline void writeCentreOverrides(double radius, WrittenState& state, format::OutputBuffer& out) {
  const int speed = speedPercentForRadius(radius);
  const int flow = flowPercentForRadius(radius);
  if (speed != state.lastSpeedFactor) {
    state.lastSpeedFactor = speed;
    writeOverride("M220 S", speed, out);
  }
  if (flow != state.lastFlowFactor) {
    state.lastFlowFactor = flow;
    writeOverride("M221 S", flow, out);
  }
}

// Writes "M220 S100" and "M221 S100" for the factors that are not 100.
void resetCentreOverrides(WrittenState& state, format::OutputBuffer& out);

}  // namespace converter
