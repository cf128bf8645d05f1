// An independent reading of a conversion: the original read as a Cartesian
// machine reads it, the converted file as the polar machine reads it (X a
// radius, Y an angle in degrees), and every point the polar machine is sent
// to mapped back with x = r cos(angle), y = r sin(angle) onto the
// original's straight moves, in order.
#pragma once

#include <cstddef>
#include <string>

struct PolarPathCheck {
  std::string problem;     // empty when every point lies on its move
  std::size_t moves = 0;   // XY moves of the original
  std::size_t points = 0;  // XY points of the converted file
};

// Both machines start at the centre (0, 0), with absolute XY. The original
// may use G0/G1 only, with words in any order; arcs, relative XY (G91) and
// position resets of X or Y (G92) are reported as beyond this check.
PolarPathCheck checkPolarPath(const std::string& original, const std::string& converted);
