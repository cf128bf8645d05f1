// What a RepRap firmware does with each line: the machine's position and
// modes, and the motion a line asks for, in the machine's own axes. The same
// reading serves both machines; only what the axes mean differs (head_path).
#pragma once

#include <array>

#include "view/arc.h"
#include "view/gcode_line.h"

namespace view {

enum Axis : int { X = 0, Y = 1, Z = 2, E = 3 };
using Position = std::array<double, 4>;

struct Firmware {
  Position position{};             // after power-on or homing: all 0
  bool relativeMoves = false;      // G91
  bool relativeExtrusion = false;  // M83; G90 and G91 set it as well
  int plane = 17;                  // G17, G18, G19: the plane of arcs
  double speedFactor = 100;        // M220 S, percent
  double flowFactor = 100;         // M221 S, percent
};

// A motion from one position to another: straight in the machine's axes,
// or an arc in one of its planes (with the other axes and E straight).
struct Motion {
  Position from{}, to{};
  bool rapid = false;  // G0
  bool arc = false;
  int axisP = X, axisQ = Y;  // the arc's plane
  ArcPlan plan;
};

struct Effect {
  enum Kind {
    None,         // nothing the preview draws or counts
    Move,         // `motion`; also for lines that move only Z or E
    SetPosition,  // G92: the position is renamed without moving
    Home,         // G28: the named axes go home, to 0
  };
  Kind kind = None;
  bool namesXY = false;  // Move: the line has an X or Y word
  Motion motion;
  Position before{};  // SetPosition, Home: the position before the line
};

// Applies one line to `firmware` and says what it did. Units are the file's
// own (G20/G21 change nothing); feed rates are not followed.
Effect applyGcodeLine(Firmware& firmware, const GcodeLine& line);

// The machine's position at t in [0, 1] along `motion`; exactly `to` at 1.
Position motionPoint(const Motion& motion, double t);

}  // namespace view
