#include "view/speed_ratio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "machine/motion_time.h"
#include "machine/ratio_spread.h"

namespace view {
namespace {

// Each bin's band, from its middle: a lookup, as the preview asks for a
// band on every motion.
const std::array<std::int8_t, machine::RATIO_BINS> BAND_OF_BIN = [] {
  std::array<std::int8_t, machine::RATIO_BINS> bands{};
  for (int bin = 0; bin < machine::RATIO_BINS; ++bin) {
    const double band = std::round(4 * std::log2(machine::ratioOfBin(bin)));
    bands[bin] = static_cast<std::int8_t>(std::clamp<double>(band, -SPEED_BAND_LIMIT, SPEED_BAND_LIMIT));
  }
  return bands;
}();

}  // namespace

int speedBandOf(double ratio) {
  if (!(ratio >= 0) || std::isinf(ratio)) return NO_SPEED_BAND;
  return ratio == 0 ? -SPEED_BAND_LIMIT : BAND_OF_BIN[machine::ratioBinOf(ratio)];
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
