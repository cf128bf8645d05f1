// What the turntable's limit costs in time, as the firmware's planner runs
// the segments: in its own mixed units (millimetres and degrees), each
// segment at its feed and acceleration, with Klipper's lookahead (junction
// deviation, the centripetal and the extruder's corner limits, the minimum
// cruise ratio), which Marlin's approximates. The same segments are planned
// at the slicer's feeds and at the lowered ones; the difference is the
// cost. Both queues are flushed as Klipper flushes its own, so memory stays
// bounded.
#pragma once

#include <cstddef>
#include <vector>

namespace converter {

// One queue of segments as Klipper's toolhead plans them (its Move and
// LookAheadQueue), summing their seconds.
class Lookahead {
 public:
  struct Segment {
    double length, direction[3], extrusion, acceleration, speed;  // extrusion: per unit of length
  };
  Lookahead(double cornerSpeed, double minimumCruiseRatio)
      : cornerSpeed_(cornerSpeed), minimumCruiseRatio_(minimumCruiseRatio) {}

  void add(const Segment& segment);
  // Plans every segment queued, the last ending at a stop.
  void stop() { flush(false); }
  double seconds() const { return seconds_; }

 private:
  struct Move {
    Segment segment;
    double maxCruise2, delta2, mcrDelta2, maxStart2 = 0, maxMcrStart2 = 0;
  };
  struct Junction {
    double start2, cruise2, next2;  // cruise2 NaN: the move cannot accelerate
  };
  void junction(const Move& previous, Move& move) const;
  // Klipper's flush: `lazy` plans only the moves no later one can change.
  void flush(bool lazy);
  void addTime(const Move& move, double start2, double cruise2, double end2);

  // A lazy flush once this many are queued; a whole one (a stop) at twice.
  static constexpr std::size_t WINDOW = 4096;
  // Klipper's instantaneous_corner_velocity of the extruder (units/s): a
  // corner where the filament per unit of length changes is slowed by it.
  static constexpr double EXTRUDER_CORNER_SPEED = 1;
  double cornerSpeed_, minimumCruiseRatio_;
  std::vector<Move> queue_;
  std::vector<Junction> junctions_;
  double seconds_ = 0;
};

class FirmwarePlanner {
 public:
  // `cornerSpeed`: the firmware's square corner velocity (units/s).
  explicit FirmwarePlanner(double cornerSpeed)
      : slicers_(cornerSpeed, MINIMUM_CRUISE_RATIO), written_(cornerSpeed, MINIMUM_CRUISE_RATIO) {}

  // The next segment: its length and direction (radius, angle, Z steps over
  // the length), the filament it feeds, its acceleration, and its speed
  // (units/s) at the slicer's feed and at the one written.
  void addSegment(double length, double dr, double dAngle, double dz, double extruded, double acceleration,
                  double speed, double writtenSpeed);
  // A line that stops the motion (a move of E or Z alone, the pass's end).
  void stop();

  // Seconds the lowered feeds have added since the last call (after stop(),
  // all of them).
  double takeExtraSeconds();

 private:
  // Klipper's default: a run of short segments reaches the speed of half
  // the acceleration.
  static constexpr double MINIMUM_CRUISE_RATIO = 0.5;
  Lookahead slicers_, written_;
  double taken_ = 0;  // of the difference
};

}  // namespace converter
