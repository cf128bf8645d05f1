// How a run converts: what the command line's options ask for. The default
// is the conversion a file without options has always had.
#pragma once

#include <cmath>

namespace converter {

// What the tool is told of the printer (--centre, --bed-radius, --accel,
// --max-turn-rate, --max-turn-accel, or a --printer file); each is unset
// until given.
struct PrinterFacts {
  // The slicer's point that is the turntable's centre.
  bool centreGiven = false;
  double centreX = 0, centreY = 0;
  // The farthest radius the arm reaches (units); a path beyond it is refused.
  double bedRadius = NAN;
  // The acceleration the slicer planned with (units/s²), where the file does
  // not say it itself.
  double accel = NAN;
  // The angle axis's limits as the firmware is set: degrees/s and degrees/s².
  double maxTurnRate = NAN;
  double maxTurnAccel = NAN;

  bool any() const {
    return centreGiven || !std::isnan(bedRadius) || !std::isnan(accel) || !std::isnan(maxTurnRate) ||
           !std::isnan(maxTurnAccel);
  }
};

struct ConversionOptions {
  // Segments placed by the path and a feed per segment, so that the head runs
  // at the slicer's speed and stays on its path (--exact).
  bool exact = false;
  // How far the head's path may stray from the slicer's in exact mode (units).
  double tolerance = 0.01;
  // Comment lines written through unchanged instead of dropped (--keep-comments).
  bool keepComments = false;
  PrinterFacts printer;
  // Chunks of the file converted side by side (--jobs); 1 converts it line
  // after line in one thread.
  int jobs = 1;
  // The bytes of input in a chunk; 0 for the usual size (tests choose
  // theirs).
  std::size_t chunkBytes = 0;
};

}  // namespace converter
