// How a ratio (the head's speed over the asked one, an acceleration factor)
// spreads over a print, weighted (by length, by time): its percentiles, kept
// in bins of a hundredth of an octave from 1/64 to 64 (beyond: the outermost
// bins), each standing for its middle, so within 0.35 %.
#pragma once

#include <array>

namespace machine {

class RatioSpread {
 public:
  // Left out: a ratio not above 0, a weight not above 0 or infinite.
  void add(double ratio, double weight);
  // The ratio below which `share` (0 to 1) of the weight lies; NaN when the
  // spread holds none.
  double percentile(double share) const;
  double total() const { return total_; }

 private:
  static constexpr int OCTAVES = 6, PER_OCTAVE = 100, BINS = 2 * OCTAVES * PER_OCTAVE;
  std::array<double, BINS> bins_{};
  double total_ = 0;
};

}  // namespace machine
