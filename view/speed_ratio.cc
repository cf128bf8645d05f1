#include "view/speed_ratio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "machine/motion_time.h"

namespace view {
namespace {

constexpr int BINS_PER_OCTAVE = 128, OCTAVES_EACH_WAY = 8;
constexpr int MIDDLE_BIN = 1 + BINS_PER_OCTAVE * OCTAVES_EACH_WAY;  // its first bin holds ratio 1

constexpr int BINS = 2 + 2 * OCTAVES_EACH_WAY * BINS_PER_OCTAVE;

// The bin of a ratio of at least 0, from the bits of the double: its
// exponent is the octave, the top 7 bits of its mantissa the bin within it.
int binOf(double ratio) {
  const auto bits = std::bit_cast<std::uint64_t>(ratio);
  const int octave = static_cast<int>(bits >> 52) - 1023;  // ratio ≥ 0: no sign bit
  const auto step = static_cast<int>((bits >> 45) & (BINS_PER_OCTAVE - 1));
  return std::clamp(MIDDLE_BIN + octave * BINS_PER_OCTAVE + step, 0, BINS - 1);
}

// The ratio a bin stands for: its middle; the outermost bins, their inner
// edge.
double ratioOfBin(int bin) {
  if (bin == 0) return std::ldexp(1, -OCTAVES_EACH_WAY);
  if (bin == BINS - 1) return std::ldexp(1, OCTAVES_EACH_WAY);
  const int from = bin - MIDDLE_BIN;
  const int octave = from >= 0 ? from / BINS_PER_OCTAVE : -((-from - 1) / BINS_PER_OCTAVE) - 1;
  const int step = from - octave * BINS_PER_OCTAVE;
  return std::ldexp(1 + (step + 0.5) / BINS_PER_OCTAVE, octave);
}

// Each bin's band, from its middle: a lookup, as the preview asks for a
// band on every motion.
const std::array<std::int8_t, BINS> BAND_OF_BIN = [] {
  std::array<std::int8_t, BINS> bands{};
  for (int bin = 0; bin < BINS; ++bin) {
    const double band = std::round(4 * std::log2(ratioOfBin(bin)));
    bands[bin] = static_cast<std::int8_t>(std::clamp<double>(band, -SPEED_BAND_LIMIT, SPEED_BAND_LIMIT));
  }
  return bands;
}();

}  // namespace

int speedBandOf(double ratio) {
  if (!(ratio >= 0) || std::isinf(ratio)) return NO_SPEED_BAND;
  return ratio == 0 ? -SPEED_BAND_LIMIT : BAND_OF_BIN[binOf(ratio)];
}

double askedSpeedOf(const Motion& motion) {
  const double seconds = machine::durationOf(motion);
  if (!(seconds > 0) || std::isinf(seconds)) return 0;
  return machine::firmwareLength(motion) / seconds;
}

SpeedProfile speedProfileOf(const Motion& motion, Kinematics kinematics, double asked) {
  SpeedProfile profile;
  const double seconds = machine::durationOf(motion);
  const bool timed = seconds > 0 && !std::isinf(seconds);
  const double untimedLength = timed ? 0 : machine::physicalLength(motion, kinematics, 8) / SPEED_PIECES;
  for (int i = 0; i < SPEED_PIECES; ++i) {
    if (!timed) {
      profile.ratio[i] = NAN;
      profile.length[i] = untimedLength;
      continue;
    }
    const double speed = machine::headSpeedAt(motion, kinematics, (i + 0.5) / SPEED_PIECES);
    profile.ratio[i] = asked > 0 ? speed / asked : NAN;
    profile.length[i] = speed * seconds / SPEED_PIECES;
  }
  return profile;
}

}  // namespace view
