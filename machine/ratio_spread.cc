#include "machine/ratio_spread.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace machine {
namespace {

constexpr int MIDDLE_BIN = 1 + RATIO_BINS_PER_OCTAVE * RATIO_OCTAVES_EACH_WAY;  // its first bin holds ratio 1

}  // namespace

// From the bits of the double: its exponent is the octave, the top 7 bits of
// its mantissa the bin within it.
int ratioBinOf(double ratio) {
  const auto bits = std::bit_cast<std::uint64_t>(ratio);
  const int octave = static_cast<int>(bits >> 52) - 1023;  // ratio ≥ 0: no sign bit
  const auto step = static_cast<int>((bits >> 45) & (RATIO_BINS_PER_OCTAVE - 1));
  return std::clamp(MIDDLE_BIN + octave * RATIO_BINS_PER_OCTAVE + step, 0, RATIO_BINS - 1);
}

double ratioOfBin(int bin) {
  if (bin == 0) return std::ldexp(1, -RATIO_OCTAVES_EACH_WAY);
  if (bin == RATIO_BINS - 1) return std::ldexp(1, RATIO_OCTAVES_EACH_WAY);
  const int from = bin - MIDDLE_BIN;
  const int octave = from >= 0 ? from / RATIO_BINS_PER_OCTAVE : -((-from - 1) / RATIO_BINS_PER_OCTAVE) - 1;
  const int step = from - octave * RATIO_BINS_PER_OCTAVE;
  return std::ldexp(1 + (step + 0.5) / RATIO_BINS_PER_OCTAVE, octave);
}

void RatioSpread::add(double ratio, double amount) {
  if (!(ratio >= 0) || !(amount > 0) || std::isinf(amount)) return;
  weight[ratioBinOf(ratio)] += amount;
  total += amount;
}

double RatioSpread::percentile(double share) const {
  if (!(total > 0)) return NAN;
  const double wanted = share * total;
  double below = 0;
  std::size_t bin = 0;
  for (; bin + 1 < weight.size(); ++bin) {
    below += weight[bin];
    if (below >= wanted && weight[bin] > 0) break;
  }
  return ratioOfBin(static_cast<int>(bin));
}

}  // namespace machine
