// What a RepRap firmware (Marlin) does with each line: the machine's
// position and modes, and the motion a line asks for, in the machine's own
// axes. The same reading serves both machines; only what the axes mean
// differs (kinematics.h).
#pragma once

#include <array>
#include <cmath>

#include "machine/arc.h"
#include "machine/gcode_line.h"

namespace machine {

enum Axis : int { X = 0, Y = 1, Z = 2, E = 3 };
using Position = std::array<double, 4>;

struct Firmware {
  // The coordinates as the file names them, where the machine is, and what
  // G92 added to its position to name it (the coordinates less the
  // machine's position). Each is kept exactly as its own arithmetic has it:
  // absolute words set a coordinate, and the machine to it less the shift;
  // relative words step both. All start at 0.
  Position position{};
  Position machine{};
  Position shift{};
  bool relativeMoves = false;      // G91
  bool relativeExtrusion = false;  // M83; G90 and G91 set it as well
  int plane = 17;                  // G17, G18, G19: the plane of arcs
  double feed = 0;                 // F, units per minute; kept from line to line
  double speedFactor = 100;        // M220 S, percent
  double flowFactor = 100;         // M221 S, percent
  // M204: S, or the smaller of P and T as Klipper takes them (units/s²);
  // M201 X/Y: the smaller, a cap on it. NaN until a line sets them.
  double acceleration = NAN;
  double accelerationLimit = NAN;
};

// The acceleration the firmware plans moves with: the M204 in force capped
// by M201, else M201, else `otherwise` (its configured one).
double accelerationInForce(const Firmware& firmware, double otherwise);

// A motion from one position to another: straight in the machine's axes,
// or an arc in one of its planes (with the other axes and E straight).
struct Motion {
  Position from{}, to{};  // the machine's positions
  double extruded = 0;    // E fed, the difference of the E coordinates
  bool rapid = false;     // G0
  bool arc = false;
  int axisP = X, axisQ = Y;  // the arc's plane
  FirmwareArc plan;          // in the machine's positions
  double feed = 0;           // F in force, units per minute
  double speedFactor = 100;  // M220 in force, percent
};

struct Effect {
  enum Kind {
    None,         // nothing moves or is renamed
    Move,         // `motion`; also for lines that move only Z or E
    SetPosition,  // G92: the coordinates are renamed without moving
    Home,         // G28: the homed axes go to 0, their G92 shift cleared
  };
  Kind kind = None;
  bool namesXY = false;  // Move: the line has an X or Y word
  Motion motion;
  Position before{};  // SetPosition, Home: the coordinates before the line
};

// Applies one line to `firmware` and says what it did. Units are the file's
// own (G20/G21 change nothing). A word whose number is not finite is not
// followed: its axis, feed or factor stays as it was. G28 homes X, Y and Z
// when it names none of them, else the ones it names, to 0, as Marlin does
// with its home at 0.
Effect applyGcodeLine(Firmware& firmware, const GcodeLine& line);

// The machine's position at t in [0, 1] along `motion`; exactly `to` at 1.
Position motionPoint(const Motion& motion, double t);

}  // namespace machine
