// Everything a conversion carries from one line of a file to the next, as one
// value: converting the rest of a file from a copy of it writes the same bytes
// as converting straight through. MoveConverter is its one writer; the output
// modes hand back the written side of it as a value.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "converter/arc.h"
#include "words/segment_words.h"

namespace converter {

// What the lines written so far leave the printer holding.
struct WrittenState {
  double lastEmittedAngle = 0;  // on the last Y word, unwrapped
  // The printer's X and Y coordinates: under G91 steps are written from them.
  double machineRadius = 0;
  double machineAngle = 0;
  // The raw angle (degrees) the bed stands at; at the centre, where the point
  // gives none, the one it was left at.
  double bedAngle = 0;
  double feed = NAN;  // exact mode's feed in force; NaN: none written yet
  double acceleration = NAN;  // exact mode's (--accel) in force; NaN: none written yet
  double lastSpeedFactor = 100;  // M220
  double lastFlowFactor = 100;   // M221
  // The file's own M220 and M221 factors, which the centre's bands multiply
  // and the pass's end puts back.
  double fileSpeedFactor = 100;
  double fileFlowFactor = 100;
};

// The acceleration the file plans with, as its own lines say (exact mode
// with --accel): its last M204 and its M201 X/Y cap, NaN where it gave none,
// and whether its firmware reads M204 P… T… (RepRapFirmware).
struct FileAcceleration {
  double set = NAN;
  double limit = NAN;
  bool printAndTravel = false;
};

struct MachineState {
  // The file's point in the printer's Cartesian frame (the file's
  // coordinates shifted by G92), its radius and raw angle in degrees.
  double lastKnownX = 0;
  double lastKnownY = 0;
  double lastKnownRadius = 0;
  double lastKnownAngle = 0;
  double lastKnownE = 0;  // the extruder's position in the file's frame
  double z = 0;           // Z as the printer holds it: exact mode rises from it
  // G92 X/Y: the file's coordinates plus this offset are the printer's.
  bool frameShifted = false;
  Point frameOffset = {0, 0};
  words::MoveModes modes;   // G90/G91, M82/M83
  bool otherPlane = false;  // G18/G19: arcs are not in XY
  double slicerFeed = NAN;  // the file's modal feed (exact mode); NaN: none yet
  // A G28 homed the radius or the angle alone and left the printer's head
  // off the file's point, at this radius and angle (radians).
  bool homedElsewhere = false;
  double printerRadius = 0;
  double printerAngle = 0;
  FileAcceleration acceleration;
  WrittenState written;
};

// Doubles compare by their bits: a NaN feed equals itself, -0 is not +0.
inline bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool operator==(const WrittenState& a, const WrittenState& b) {
  static_assert(sizeof(WrittenState) == 10 * sizeof(double), "a field added is compared here");
  return sameBits(a.lastEmittedAngle, b.lastEmittedAngle) && sameBits(a.machineRadius, b.machineRadius) &&
         sameBits(a.machineAngle, b.machineAngle) && sameBits(a.bedAngle, b.bedAngle) &&
         sameBits(a.feed, b.feed) && sameBits(a.acceleration, b.acceleration) &&
         sameBits(a.lastSpeedFactor, b.lastSpeedFactor) &&
         sameBits(a.lastFlowFactor, b.lastFlowFactor) && sameBits(a.fileSpeedFactor, b.fileSpeedFactor) &&
         sameBits(a.fileFlowFactor, b.fileFlowFactor);
}

inline bool operator==(const FileAcceleration& a, const FileAcceleration& b) {
  static_assert(sizeof(FileAcceleration) == 3 * sizeof(double), "a field added is compared here");
  return sameBits(a.set, b.set) && sameBits(a.limit, b.limit) && a.printAndTravel == b.printAndTravel;
}

inline bool operator==(const MachineState& a, const MachineState& b) {
  static_assert(sizeof(MachineState) == 14 * sizeof(double) + sizeof(FileAcceleration) + sizeof(WrittenState),
                "a field added is compared here");
  return sameBits(a.lastKnownX, b.lastKnownX) && sameBits(a.lastKnownY, b.lastKnownY) &&
         sameBits(a.lastKnownRadius, b.lastKnownRadius) && sameBits(a.lastKnownAngle, b.lastKnownAngle) &&
         sameBits(a.lastKnownE, b.lastKnownE) && sameBits(a.z, b.z) && a.frameShifted == b.frameShifted &&
         sameBits(a.frameOffset.x, b.frameOffset.x) && sameBits(a.frameOffset.y, b.frameOffset.y) &&
         a.modes.relativeMoves == b.modes.relativeMoves &&
         a.modes.relativeExtruder == b.modes.relativeExtruder && a.otherPlane == b.otherPlane &&
         sameBits(a.slicerFeed, b.slicerFeed) && a.homedElsewhere == b.homedElsewhere &&
         sameBits(a.printerRadius, b.printerRadius) && sameBits(a.printerAngle, b.printerAngle) &&
         a.acceleration == b.acceleration && a.written == b.written;
}

}  // namespace converter
