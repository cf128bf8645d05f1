// A converted file as the polar printer runs it: X is the radius, Y the angle
// in degrees; where the head is after each line, in the Cartesian frame
// (x = r·cos θ, y = r·sin θ), and how much filament each line feeds.
#pragma once

#include <string_view>

#include "tests/physical/gcode_words.h"
#include "tests/physical/path_piece.h"

namespace physical {

struct PolarMachine {
  double radius = 0, angle = 0;              // the firmware's X and Y coordinates
  double radiusOffset = 0, angleOffset = 0;  // coordinate minus position, moved by G92
  double z = 0, extruder = 0, feed = 0;
  bool relativeMoves = false;      // G91: X and Y words are steps
  bool relativeExtrusion = false;  // M83, or G91
  int speedFactor = 100, flowFactor = 100;  // M220, M221
};

struct PolarLine {
  bool moves = false;      // a G0/G1 with an X or a Y word
  // A G2/G3, which this printer would draw in radius/angle space, or a move
  // with its words run together ("G1X10"): not followed here.
  bool unfollowed = false;
  bool finite = true;      // every X, Y and E number of a move, and every G92 Y, is finite
  Point point;             // the head after the line
  double radius = 0;       // the head's distance from the centre after the line
  double angleStep = 0;    // how far the bed turned
  bool renamesAngle = false;
  double angleRename = 0;  // what a G92 Y added to the angle coordinate
  bool renamesRadius = false;
  double filament = 0;     // the extruder distance fed, before the flow factor
  bool extrudes = false;
  double zChange = 0;
};

PolarLine readPolarLine(PolarMachine& machine, std::string_view line, GcodeWords& words);

}  // namespace physical
