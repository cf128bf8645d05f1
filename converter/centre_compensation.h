// Near the centre the head sweeps little distance per degree: speed goes up,
// and flow, nearer still, goes down.
#pragma once

#include "converter/machine_state.h"
#include "converter/output_buffer.h"

int speedPercentForRadius(double radius);
int flowPercentForRadius(double radius);

// Writes "M220 S<speed>" and "M221 S<flow>" lines for a segment ending at
// `radius`, each only when it differs from the value last written.
void writeCentreOverrides(double radius, MachineState& state, OutputBuffer& out);

// Writes "M220 S100" and "M221 S100" for the factors that are not 100.
void resetCentreOverrides(MachineState& state, OutputBuffer& out);
