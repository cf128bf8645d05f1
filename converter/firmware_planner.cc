#include "converter/firmware_planner.h"

#include <algorithm>
#include <cmath>

namespace converter {

void FirmwarePlanner::addSegment(double length, double dr, double dAngle, double dz, double extruded,
                                 double acceleration, double speed, double writtenSpeed) {
  if (!(length > 0) || !(acceleration > 0) || !(speed > 0) || !(writtenSpeed > 0)) return;
  const Segment segment = {length,       {dr / length, dAngle / length, dz / length}, extruded / length,
                           acceleration, speed,                                       writtenSpeed};
  // A window's first segment enters at what the last window left with.
  corners_.push_back(segments_.empty() ? entry_ * entry_ : cornerSpeed2(segments_.back(), segment));
  segments_.push_back(segment);
  lowered_ = lowered_ || writtenSpeed < speed;
  // A full window ends at its last segment's speed, not at a stop.
  if (segments_.size() >= WINDOW) plan(false);
}

void FirmwarePlanner::stop() { plan(true); }

// Klipper's junction: the deviation's limit and the centripetal one of both
// segments, as their accelerations give them.
double FirmwarePlanner::cornerSpeed2(const Segment& a, const Segment& b) const {
  const double cosTheta = -(a.direction[0] * b.direction[0] + a.direction[1] * b.direction[1] +
                            a.direction[2] * b.direction[2]);
  const double sinHalf = std::sqrt(std::max(0.5 * (1 - cosTheta), 0.0));
  const double cosHalf = std::sqrt(std::max(0.5 * (1 + cosTheta), 0.0));
  // The extruder's corner: where the filament per unit of length changes.
  const double extrusionStep = std::fabs(b.extrusion - a.extrusion);
  const double extruderLimit =
      extrusionStep > 0 ? EXTRUDER_CORNER_SPEED * EXTRUDER_CORNER_SPEED / (extrusionStep * extrusionStep) : INFINITY;
  if (!(1 - sinHalf > 0) || !(cosHalf > 0)) return extruderLimit;  // straight on
  const double tanHalf = sinHalf / cosHalf;
  // The junction deviation is set for the acceleration in force, so their
  // product is the square corner's alone.
  double v2 = sinHalf / (1 - sinHalf) * cornerSpeed_ * cornerSpeed_ * (std::sqrt(2.0) - 1);
  v2 = std::min(v2, 0.5 * a.length * tanHalf * a.acceleration);
  return std::min({v2, 0.5 * b.length * tanHalf * b.acceleration, extruderLimit});
}

void FirmwarePlanner::plan(bool stopping) {
  stopping_ = stopping;
  entry_ = 0;
  if (!segments_.empty()) {
    if (lowered_) extra_ += timeOf(true);
    // Last, so that the next window enters at what the slicer's feeds reach.
    const double free = timeOf(false);
    if (lowered_) extra_ -= free;
    if (!stopping) entry_ = nodes_.back();
  }
  segments_.clear();
  corners_.clear();
  lowered_ = false;
}

// Seconds for the window: the fastest speed at each corner that the
// corners, the feeds and the accelerations allow, then each segment's
// trapezoid.
double FirmwarePlanner::timeOf(bool written) {
  const std::size_t n = segments_.size();
  auto speed = [&](std::size_t k) { return written ? segments_[k].written : segments_[k].speed; };
  // The corners' speeds as the accelerations, times `share`, reach them.
  auto reachable = [&](std::vector<double>& nodes, double share) {
    nodes.assign(n + 1, 0);
    nodes[0] = std::min(std::sqrt(corners_[0]), speed(0));
    for (std::size_t k = 1; k <= n; ++k) {
      const Segment& s = segments_[k - 1];
      const double reach = std::sqrt(nodes[k - 1] * nodes[k - 1] + 2 * share * s.acceleration * s.length);
      const double corner = k < n ? std::min({std::sqrt(corners_[k]), speed(k - 1), speed(k)})
                                  : stopping_ ? 0 : speed(n - 1);
      nodes[k] = std::min(reach, corner);
    }
    for (std::size_t k = n; k-- > 0;) {
      const Segment& s = segments_[k];
      nodes[k] = std::min(nodes[k], std::sqrt(nodes[k + 1] * nodes[k + 1] + 2 * share * s.acceleration * s.length));
    }
  };
  reachable(nodes_, 1);
  // Klipper keeps a share of each move at cruise (minimum_cruise_ratio,
  // 0.5 by default): a run of short segments reaches the speed of half the
  // acceleration.
  reachable(smoothed_, 1 - MINIMUM_CRUISE_RATIO);
  double seconds = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Segment& s = segments_[k];
    const double u = nodes_[k], w = nodes_[k + 1], a = s.acceleration;
    const double smoothedPeak2 =
        (smoothed_[k] * smoothed_[k] + smoothed_[k + 1] * smoothed_[k + 1]) / 2 + (1 - MINIMUM_CRUISE_RATIO) * a * s.length;
    const double peak = std::max({u, w, std::min({speed(k), std::sqrt((2 * a * s.length + u * u + w * w) / 2),
                                                  std::sqrt(smoothedPeak2)})});
    if (!(peak > 0)) continue;
    const double ramps = (2 * peak * peak - u * u - w * w) / (2 * a);
    seconds += (peak - u) / a + (peak - w) / a + std::max(s.length - ramps, 0.0) / peak;
  }
  return seconds;
}

}  // namespace converter
