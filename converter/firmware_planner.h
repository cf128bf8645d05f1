// What the turntable's limit costs in time, as the firmware's planner runs
// the segments: in its own mixed units (millimetres and degrees), each
// segment at its feed and acceleration, corners between segments slowed as
// Klipper's and Marlin's junction deviation slows them (near the centre a
// straight line bends sharply in radius and angle). The same segments are
// planned at the slicer's feeds and at the lowered ones; the difference is
// the cost. Segments are planned in windows, so memory stays bounded.
#pragma once

#include <cstddef>
#include <vector>

namespace converter {

class FirmwarePlanner {
 public:
  // `cornerSpeed`: the firmware's square corner velocity (units/s).
  explicit FirmwarePlanner(double cornerSpeed) : cornerSpeed_(cornerSpeed) {}

  // The next segment: its length and direction (radius, angle, Z steps over
  // the length), the filament it feeds, its acceleration, and its speed
  // (units/s) at the slicer's feed and at the one written.
  void addSegment(double length, double dr, double dAngle, double dz, double extruded, double acceleration,
                  double speed, double writtenSpeed);
  // A line that stops the motion (a move of E or Z alone, the pass's end).
  void stop();

  // Seconds the lowered feeds have added since the last call (after stop(),
  // all of them).
  double takeExtraSeconds() {
    const double seconds = extra_;
    extra_ = 0;
    return seconds;
  }

 private:
  struct Segment {
    double length, direction[3], extrusion, acceleration, speed, written;  // extrusion: per unit of length
  };
  void plan(bool stopping);
  double timeOf(bool written);
  double cornerSpeed2(const Segment& a, const Segment& b) const;

  static constexpr std::size_t WINDOW = 4096;
  // Klipper's instantaneous_corner_velocity of the extruder (units/s): a
  // corner where the filament per unit of length changes is slowed by it.
  static constexpr double EXTRUDER_CORNER_SPEED = 1;
  double cornerSpeed_;
  std::vector<Segment> segments_;
  std::vector<double> corners_;  // the corner's own limit (squared) before each segment
  std::vector<double> nodes_, smoothed_;
  static constexpr double MINIMUM_CRUISE_RATIO = 0.5;
  bool lowered_ = false;  // a segment of the window was
  bool stopping_ = false; // the window ends in a stop
  double entry_ = 0;      // the window's entry speed (a corner after the last one)
  double extra_ = 0;
};

}  // namespace converter
