/*
 * Plans each segment in two queues, once per speed, and reports how far their total seconds
 * differ. Speeds are held squared, because at constant acceleration the square changes linearly
 * with distance, so limits can be added and compared without roots. Adding a segment caps its
 * starting speed from its neighbour; a flush then settles the real speeds and sums the time. Both
 * queues must get the same segments and stops, or the difference means nothing.
 */
#include "converter/firmware_planner.h"

#include <algorithm>
#include <cmath>

namespace converter {

void Lookahead::add(const Segment& segment) {
  const double delta2 = 2 * segment.length * segment.acceleration;
  // The first is the most the squared speed can change over the segment: length 1 at acceleration
  // 1000 gives 2000, and a minimum cruise ratio of 0.5 leaves 1000 for the second.
  Move move = {segment, segment.speed * segment.speed, delta2, delta2 * (1 - minimumCruiseRatio_)};
  // A lazy flush leaves at least one move queued, so an empty queue means a standstill and the
  // move keeps its starting limit of 0.
  if (!queue_.empty()) junction(queue_.back(), move);
  queue_.push_back(move);
  if (queue_.size() >= WINDOW) flush(true);
  if (queue_.size() >= 2 * WINDOW) flush(false);
}

// Klipper's calc_junction: the deviation's limit and the centripetal one of
// both segments, as their accelerations give them, and the extruder's.
void Lookahead::junction(const Move& previous, Move& move) const {
  const Segment &a = previous.segment, &b = move.segment;
  const double extrusionStep = std::fabs(b.extrusion - a.extrusion);
  const double extruder2 = extrusionStep > 0 ? std::pow(EXTRUDER_CORNER_SPEED / extrusionStep, 2) : move.maxCruise2;
  double start2 = std::min({move.maxCruise2, previous.maxCruise2, previous.maxStart2 + previous.delta2, extruder2});
  // Negated, so a straight run gives -1 and a full reversal 1. Straight on, the sine below is 1
  // and the corner limits are skipped; a right angle gives exactly the corner speed squared; a
  // reversal gives 0.
  const double cosTheta = -(a.direction[0] * b.direction[0] + a.direction[1] * b.direction[1] +
                            a.direction[2] * b.direction[2]);
  const double sinHalf = std::sqrt(std::max(0.5 * (1 - cosTheta), 0.0));
  const double cosHalf = std::sqrt(std::max(0.5 * (1 + cosTheta), 0.0));
  if (1 - sinHalf > 0 && cosHalf > 0) {
    // The junction deviation is set for the acceleration in force, so their
    // product is the square corner's alone.
    const double deviation2 = sinHalf / (1 - sinHalf) * cornerSpeed_ * cornerSpeed_ * (std::sqrt(2.0) - 1);
    const double quarterTan = 0.25 * sinHalf / cosHalf;
    start2 = std::min({start2, deviation2, move.delta2 * quarterTan, previous.delta2 * quarterTan});
  }
  move.maxStart2 = start2;
  move.maxMcrStart2 = std::min(start2, previous.maxMcrStart2 + previous.mcrDelta2);
}

// Klipper's LookAheadQueue.flush: backwards the fastest each move may start
// at (and, at the minimum cruise ratio's share of the acceleration, the
// peak a run of moves may cruise at), then forwards each one's trapezoid.
void Lookahead::flush(bool lazy) {
  bool findCount = lazy;
  std::size_t count = queue_.size();
  junctions_.resize(queue_.size());
  // The last queued move is taken to end at a standstill. A lazy flush can assume this too, since
  // it keeps back the moves that depend on it.
  double next2 = 0, nextMcr2 = 0, peak2 = 0;
  std::size_t pending = 0;
  for (std::size_t i = queue_.size(); i-- > 0;) {
    const Move& move = queue_[i];
    const double reachable2 = next2 + move.delta2;
    const double start2 = std::min(move.maxStart2, reachable2);
    double cruise2 = NAN;
    ++pending;
    const double reachMcr2 = nextMcr2 + move.mcrDelta2;
    const double mcrStart2 = std::min(move.maxMcrStart2, reachMcr2);
    // When equal, the move needs its whole length to brake for what follows, so its cruise stays
    // NaN until the forward pass.
    if (mcrStart2 < reachMcr2) {
      // The move can accelerate.
      if (mcrStart2 + move.mcrDelta2 > nextMcr2 || pending > 1) {
        // A later peak is already known, so the moves before the last accelerating one are
        // settled: at i = 10 with pending 3, moves 0 to 12 are planned.
        if (findCount && peak2 != 0) {
          count = i + pending;
          findCount = false;
        }
        peak2 = (mcrStart2 + reachMcr2) * 0.5;
      }
      // Speeding up and braking meet halfway between the two squares. From stop to stop over
      // length 1 at acceleration 1000 that is 1000, but the reduced share gives a peak of 500,
      // about 22 units/s.
      cruise2 = std::min({(start2 + reachable2) * 0.5, move.maxCruise2, peak2});
      pending = 0;
    }
    junctions_[i] = {start2, cruise2, next2};
    next2 = start2;
    nextMcr2 = mcrStart2;
  }
  if (findCount || count == 0) return;
  double previousCruise2 = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Junction& j = junctions_[i];
    const double cruise2 = std::isnan(j.cruise2) ? std::min(previousCruise2, j.start2) : j.cruise2;
    addTime(queue_[i], std::min(j.start2, cruise2), cruise2, std::min(j.next2, cruise2));
    previousCruise2 = cruise2;
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
}

// Klipper's set_junction: accelerating, cruising and decelerating.
void Lookahead::addTime(const Move& move, double start2, double cruise2, double end2) {
  // Without a cruise speed the divisions below would be by zero.
  if (!(cruise2 > 0)) return;
  const double halfInverse = 0.5 / move.segment.acceleration;
  const double accelerating = (cruise2 - start2) * halfInverse, decelerating = (cruise2 - end2) * halfInverse;
  const double start = std::sqrt(start2), cruise = std::sqrt(cruise2), end = std::sqrt(end2);
  seconds_ += accelerating / ((start + cruise) * 0.5) + (move.segment.length - accelerating - decelerating) / cruise +
              decelerating / ((end + cruise) * 0.5);
}

void FirmwarePlanner::addSegment(double length, double dr, double dAngle, double dz, double extruded,
                                 double acceleration, double speed, double writtenSpeed) {
  // Written as negations so that NaN is turned away too, and before either queue is touched, so
  // both stay matched.
  if (!(length > 0) || !(acceleration > 0) || !(speed > 0) || !(writtenSpeed > 0)) return;
  Lookahead::Segment segment = {length,      {dr / length, dAngle / length, dz / length}, extruded / length,
                                acceleration, speed};
  slicers_.add(segment);
  segment.speed = writtenSpeed;
  written_.add(segment);
}

void FirmwarePlanner::stop() {
  slicers_.stop();
  written_.stop();
}

double FirmwarePlanner::takeExtraSeconds() {
  // Before a stop the queues may have planned different numbers of segments, so this can swing
  // either way; keeping the running total lets a later call even it out.
  const double extra = written_.seconds() - slicers_.seconds();
  const double seconds = extra - taken_;
  taken_ = extra;
  return seconds;
}

}  // namespace converter
