// The places the preview marks for the user's attention.
#pragma once

#include <cstdint>
#include <string>

#include "view/head_path.h"

namespace view {

// The drawn path may be this far from the original's before it is marked
// (units of the file).
constexpr double PATH_TOLERANCE = 0.05;
// More than this turn of the angle in one motion is marked (degrees).
constexpr double LARGEST_TURN = 90;
// A G92 may rename the radius by this much, or the angle by this much
// beyond whole turns, without being marked (units, degrees): the text of
// two rounded numbers differs by about that.
constexpr double LARGEST_RENAME = 1e-6;

// A travel from the centre (radius 0) ending this close to it is neither
// measured nor marked for its turn: at radius 0 the angle names no
// direction, so the first segment out turns the bed from the angle held to
// the move's own while the head leaves the centre. The spiral it sweeps
// stays inside the circle through its end (the converter's segments are at
// most two thirds of a unit), where the straight line from the centre goes
// too; it crosses nothing. An extrusion there is measured as any other.
constexpr double CENTRE_SWEEP = 2.0 / 3;

struct Mark {
  enum Kind {
    OffPath,        // extrusion further than PATH_TOLERANCE from the original's
    TravelOffPath,  // travel further than PATH_TOLERANCE from any of the original's path
    Turn,           // one motion turns the angle by more than LARGEST_TURN
    Rename,         // a G92 renames X or Y and so moves or turns everything after it
    NoLayer,        // the original has no layer at this height
  };
  static constexpr int KINDS = 5;
  Kind kind = OffPath;
  std::uint64_t line = 0, lastLine = 0;
  Point at;
  // OffPath, TravelOffPath: the largest distance found (infinite beyond
  // FARTHEST_MEASURED); Turn: degrees turned; Rename: what the G92 moves
  // everything after it by, in degrees beyond whole turns (axis 'Y') or in
  // units of radius (axis 'X').
  double value = 0;
  char axis = 0;
};

// Off-path distances are measured up to this far (units).
constexpr double FARTHEST_MEASURED = 5;

// The short name of a kind, as the page and the console show it.
const char* markKindName(Mark::Kind kind);

// One line about the mark: "line 12: the angle turns by 360 degrees in one motion".
std::string describeMark(const Mark& mark);

}  // namespace view
