// What the converter carries from one line of a file to the next.
#pragma once

namespace converter {

struct MachineState {
  double lastKnownRadius = 0;
  double lastKnownAngle = 0;
  double lastKnownX = 0;
  double lastKnownY = 0;
  double lastKnownE = 0;
  double lastSpeedFactor = 100;
  double lastFlowFactor = 100;
};

}  // namespace converter
