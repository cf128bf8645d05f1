/*
 * Adds weights into logarithmic bins and finds a percentile by summing them from the lowest ratio
 * up.
 */
#include "machine/ratio_spread.h"

#include <cmath>

namespace machine {

void RatioSpread::add(double ratio, double weight) {
  // Negated comparisons, so that NaN is refused too.
  if (!(ratio > 0) || !(weight > 0) || std::isinf(weight)) return;
  const double at = (std::log2(ratio) + OCTAVES) * PER_OCTAVE;
  const int bin = at < 0 ? 0 : at >= BINS ? BINS - 1 : static_cast<int>(at);
  bins_[bin] += weight;
  total_ += weight;
}

double RatioSpread::percentile(double share) const {
  if (!(total_ > 0)) return NAN;
  double below = 0;
  for (int bin = 0; bin < BINS; ++bin) {
    below += bins_[bin];
    // A ratio of 1 went into bin 600 and comes back as 2^0.005.
    if (below >= share * total_) return std::exp2((bin + 0.5) / PER_OCTAVE - OCTAVES);
  }
  return NAN;
}

}  // namespace machine
