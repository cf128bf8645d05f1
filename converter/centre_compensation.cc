#include "converter/centre_compensation.h"

#include <charconv>

int speedPercentForRadius(double radius) {
  if (!(radius < 25)) return 100;
  int speed = 300 - 10 * static_cast<int>(radius);
  return speed <= 99 ? 100 : speed;
}

int flowPercentForRadius(double radius) {
  if (!(radius < 5)) return 100;
  int flow = 25 * static_cast<int>(radius);
  return flow <= 24 ? 60 : flow;
}

namespace {

void writeOverride(std::string_view command, int percent, OutputBuffer& out) {
  char* line = out.reserve(command.size() + 16);
  command.copy(line, command.size());
  char* end = std::to_chars(line + command.size(), line + command.size() + 15, percent).ptr;
  *end++ = '\n';
  out.commit(end);
}

void writeOverrides(int speed, int flow, MachineState& state, OutputBuffer& out) {
  if (speed != state.lastSpeedFactor) {
    state.lastSpeedFactor = speed;
    writeOverride("M220 S", speed, out);
  }
  if (flow != state.lastFlowFactor) {
    state.lastFlowFactor = flow;
    writeOverride("M221 S", flow, out);
  }
}

}  // namespace

void writeCentreOverrides(double radius, MachineState& state, OutputBuffer& out) {
  writeOverrides(speedPercentForRadius(radius), flowPercentForRadius(radius), state, out);
}

void resetCentreOverrides(MachineState& state, OutputBuffer& out) {
  constexpr int UNCHANGED = 100;
  writeOverrides(UNCHANGED, UNCHANGED, state, out);
}
