// How fast the head really goes over the bed against the speed the slicer
// asked for there: the ratio along a motion and the bands the page colours
// it by (its spread over a print: machine/ratio_spread.h).
#pragma once

#include <array>

#include "view/head_path.h"

namespace view {

// Bands of a quarter of an octave: band k holds ratios from 2^((k - 1/2)/4)
// to 2^((k + 1/2)/4) (the edges within 0.4 %, the spread's bins), so band 0
// is within 9 % of the asked speed; the outermost bands, ±4 (half and twice
// the speed), hold everything beyond.
constexpr int SPEED_BAND_LIMIT = 4;
// A place whose asked speed is not known (no feed rate given).
constexpr int NO_SPEED_BAND = SPEED_BAND_LIMIT + 1;

int speedBandOf(double ratio);

// A motion seen in equal steps of its time: the ratio at the middle of each
// step and the length the head covers in it. Two steps tell where a band
// changes along a converted file's short segments; more cost the preview
// time on every motion.
constexpr int SPEED_PIECES = 2;
struct SpeedProfile {
  std::array<double, SPEED_PIECES> ratio{}, length{};
};

// `asked` is the head's speed the file asks for, in units per second.
SpeedProfile speedProfileOf(const Motion& motion, Kinematics kinematics, double asked);

// The speed the firmware asks of `motion` (its own feed times the M220
// factor, in units per second of its own axes); 0 when it has none.
double askedSpeedOf(const Motion& motion);

}  // namespace view
