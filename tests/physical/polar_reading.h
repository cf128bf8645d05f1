// A converted file as the polar printer runs it (machine/firmware.h, with X
// the radius and Y the angle in degrees): where the head is after each line,
// in the Cartesian frame (x = r·cos θ, y = r·sin θ), and how much filament
// each line feeds.
#pragma once

#include <string_view>

#include "machine/firmware.h"
#include "machine/point.h"

namespace physical {

struct PolarMachine {
  machine::Firmware firmware;
  machine::GcodeLine line;  // the last line read, as the converter reads it
  double angle() const { return firmware.position[machine::Y]; }  // the angle coordinate
  double radius() const { return firmware.machine[machine::X]; }  // the head's, from the centre
};

struct PolarLine {
  bool moves = false;      // a G0/G1 with an X or a Y word
  // A G2/G3, which this printer would draw in radius/angle space, or a move
  // with its words run together ("G1X10"): not followed here.
  bool unfollowed = false;
  bool finite = true;      // every X, Y and E number of a move, and every G92 Y, is finite
  machine::Point point;    // the head after the line
  double radius = 0;       // the head's distance from the centre after the line
  double angleStep = 0;    // how far the bed turned
  bool renamesAngle = false;
  double angleRename = 0;  // what a G92 Y added to the angle coordinate
  bool renamesRadius = false;
  double filament = 0;     // the extruder distance fed, before the flow factor
  bool extrudes = false;
  double zChange = 0;
  machine::Motion run;     // a move as the firmware runs it (X the radius, Y the angle)
};

PolarLine readPolarLine(PolarMachine& machine, std::string_view line);

}  // namespace physical
