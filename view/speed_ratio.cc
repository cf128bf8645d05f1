#include "view/speed_ratio.h"

#include <algorithm>
#include <cmath>

#include "machine/motion_time.h"

namespace view {
namespace {

constexpr double BANDS_PER_OCTAVE = 4;
constexpr int BINS_PER_OCTAVE = 128, OCTAVES_EACH_WAY = 8;
constexpr int MIDDLE_BIN = 1 + BINS_PER_OCTAVE * OCTAVES_EACH_WAY;  // 1 + its first bin holds ratio 1

}  // namespace

int speedBandOf(double ratio) {
  if (!(ratio >= 0) || std::isinf(ratio)) return NO_SPEED_BAND;
  if (ratio == 0) return -SPEED_BAND_LIMIT;
  double band = std::round(BANDS_PER_OCTAVE * std::log2(ratio));
  return static_cast<int>(std::clamp<double>(band, -SPEED_BAND_LIMIT, SPEED_BAND_LIMIT));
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

void addToSpread(SpeedSpread& spread, double ratio, double length) {
  if (!(ratio >= 0) || !(length > 0) || std::isinf(length)) return;
  double bin = ratio > 0 ? std::floor(std::log2(ratio) * BINS_PER_OCTAVE) + MIDDLE_BIN : 0;
  bin = std::clamp<double>(bin, 0, static_cast<double>(spread.length.size() - 1));
  spread.length[static_cast<std::size_t>(bin)] += length;
  spread.total += length;
}

double spreadQuantile(const SpeedSpread& spread, double share) {
  if (!(spread.total > 0)) return NAN;
  const double wanted = share * spread.total;
  double below = 0;
  std::size_t bin = 0;
  for (; bin + 1 < spread.length.size(); ++bin) {
    below += spread.length[bin];
    if (below >= wanted && spread.length[bin] > 0) break;
  }
  // The middle of the bin; the outermost bins stand for their inner edge.
  const double last = static_cast<double>(spread.length.size() - 1);
  const double middle = bin == 0 ? 1 : (static_cast<double>(bin) == last ? last : bin + 0.5);
  return std::exp2((middle - MIDDLE_BIN) / BINS_PER_OCTAVE);
}

}  // namespace view
