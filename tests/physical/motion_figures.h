// What the motion of a file comes to on each machine, by a time model of its
// firmware written from G-code semantics: a move takes its length over its
// feed (acceleration left out). The Cartesian machine measures the slicer's
// path; the polar firmware measures a segment in its own units,
// sqrt(Δr² + Δθ² + Δz²) in millimetres and degrees, at the feed times M220,
// while the head covers the segment's true length meanwhile.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace physical {

// A weighted spread of ratios, in bins of a hundredth of an octave from 1/64
// to 64: its percentiles within 0.7 %.
class RatioSpread {
 public:
  void add(double ratio, double weight) {
    if (!(ratio > 0) || !(weight > 0)) return;
    if (bins_.empty()) bins_.assign(BINS, 0);
    const double at = (std::log2(ratio) + OCTAVES) * PER_OCTAVE;
    const int bin = at < 0 ? 0 : at >= BINS ? BINS - 1 : static_cast<int>(at);
    bins_[bin] += weight;
    total_ += weight;
  }
  // The ratio below which `share` of the weight lies; NaN when empty.
  double percentile(double share) const {
    double below = 0;
    for (int bin = 0; bin < static_cast<int>(bins_.size()); ++bin) {
      below += bins_[bin];
      if (below >= share * total_) return std::exp2((bin + 0.5) / PER_OCTAVE - OCTAVES);
    }
    return NAN;
  }

 private:
  static constexpr int OCTAVES = 6, PER_OCTAVE = 100, BINS = 2 * OCTAVES * PER_OCTAVE;
  std::vector<double> bins_;
  double total_ = 0;
};

struct MotionFigures {
  double cartesianMinutes = 0, polarMinutes = 0;
  // The head's speed over the slicer's, weighted by the length extruded.
  RatioSpread speed;
  // The head's acceleration over the one the firmware plans (the head's
  // length of a segment over the firmware's), weighted by the head's length.
  RatioSpread acceleration;
  // Segments where that factor moves more than 5 % from the last one kept:
  // the lines an acceleration command per change would take.
  std::size_t accelerationChanges = 0;
  double keptAcceleration = 0;
  // How fast the bed turns (degrees per second), the fastest, and its
  // spread over the time turning in hundreds of degrees per second.
  double fastestTurn = 0;
  RatioSpread turnRate;
};

}  // namespace physical
