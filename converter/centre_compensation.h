// Near the centre the head sweeps little distance per degree: speed goes up,
// and flow, nearer still, goes down.
#pragma once

#include <cmath>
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

// The band's percentage of the file's own factor, in whole percent: a
// file's M221 S90 in the band of 60 is 54. A file without its own factor
// (100) gets the band itself.
inline int scaledPercent(int band, double fileFactor) {
  if (fileFactor == 100) return band;
  return static_cast<int>(std::lround(band * fileFactor / 100));
}

// Whether `value`, an S word of M220 or M221, is a factor the bands can
// multiply and the end put back as written: a whole percent from 0 to 10000.
inline bool isFileFactor(double value) { return value >= 0 && value <= 10000 && value == std::floor(value); }

// Writes `command` ("M220 S" or "M221 S") followed by `percent` as a line.
void writeOverride(std::string_view command, int percent, format::OutputBuffer& out);

// Writes "M220 S<speed>" and "M221 S<flow>" lines for a segment ending at
// `radius`, each only when it differs from the value last written. Called
// for every segment near the centre, where the lines themselves are rare.
inline void writeCentreOverrides(double radius, WrittenState& state, format::OutputBuffer& out) {
  const int speed = scaledPercent(speedPercentForRadius(radius), state.fileSpeedFactor);
  const int flow = scaledPercent(flowPercentForRadius(radius), state.fileFlowFactor);
  if (speed != state.lastSpeedFactor) {
    state.lastSpeedFactor = speed;
    writeOverride("M220 S", speed, out);
  }
  if (flow != state.lastFlowFactor) {
    state.lastFlowFactor = flow;
    writeOverride("M221 S", flow, out);
  }
}

// Writes M220 and M221 with the file's own factors, for those that differ.
void resetCentreOverrides(WrittenState& state, format::OutputBuffer& out);

}  // namespace converter
