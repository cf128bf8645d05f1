// How a ratio (the head's speed over the asked one, an acceleration factor)
// spreads over a print, weighted (by length, time): its percentiles, kept in
// bins of equal width within each octave from 1/256 to 256 (beyond: the
// outermost bins), 128 to the octave (0.4 to 0.8 % of the ratio).
#pragma once

#include <array>

namespace machine {

constexpr int RATIO_BINS_PER_OCTAVE = 128, RATIO_OCTAVES_EACH_WAY = 8;
constexpr int RATIO_BINS = 2 + 2 * RATIO_OCTAVES_EACH_WAY * RATIO_BINS_PER_OCTAVE;

// The bin of a ratio of at least 0, and the ratio a bin stands for: its
// middle; the outermost bins, their inner edge.
int ratioBinOf(double ratio);
double ratioOfBin(int bin);

struct RatioSpread {
  std::array<double, RATIO_BINS> weight{};
  double total = 0;

  // Left out: a ratio below 0 or not a number, a weight not above 0 or
  // infinite.
  void add(double ratio, double weight);
  // The ratio below which `share` (0 to 1) of the weight lies; NaN when the
  // spread holds none.
  double percentile(double share) const;
};

}  // namespace machine
