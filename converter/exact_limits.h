// Exact mode and the machine: the acceleration each segment carries so that
// the head accelerates at the slicer's planned value, and the turntable's
// limits, which lower a segment's feed (or acceleration) where the angle
// axis could not follow. The firmware plans both in its own mixed units
// (millimetres and degrees), so a segment's factor, its firmware length
// over its head length, scales the acceleration as it scales the feed.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "converter/arc.h"
#include "converter/conversion_options.h"
#include "converter/firmware_planner.h"
#include "converter/machine_state.h"
#include "converter/run_tally.h"

namespace converter {

// One exact segment as the firmware runs it.
struct SegmentShape {
  double firmwareLength;  // sqrt(Δr² + Δθ² + Δz²), mixed units
  double turn;            // |Δθ|, degrees
  double dr, dAngle, dz;  // the steps, Δθ signed
  double factor;          // firmware length over head length; 0 for a turn in place
  double startRadius, endRadius;
  bool extrudes;
  double extruded = 0;  // the filament it feeds
};

// The acceleration a file plans with, as its lines and --accel (`fallback`)
// say. Without --accel the file's lines are passed on and nothing is read.

// A line of the file that starts with "M20": its M204 sets the planned
// value, and is not passed on (true); its M201 X/Y caps it and is (false).
// `words` is room for the line's words.
bool readAccelerationLine(std::string_view line, double fallback, FileAcceleration& file,
                          std::vector<std::string_view>& words);
// A comment line: a RepRapFirmware flavour comment asks for M204 P… T….
void readFlavourComment(std::string_view line, FileAcceleration& file);

// The planned value, once --accel is given (NaN without it): the file's
// M204 (capped by its M201 X/Y), else its M201, else --accel.
double plannedAcceleration(const FileAcceleration& file, double fallback);

// The acceleration to write before `segment` so that the head accelerates
// at `planned` (capped where the angle axis would take more than
// `turnLimit`), or NaN when `inForce` will do: within ACCELERATION_STEP, and
// not above the cap.
double accelerationBefore(const SegmentShape& segment, double planned, double turnLimit, double inForce);

// The line that sets `acceleration` (rounded as feeds are: the value then
// in force), in the form the firmware reads.
std::string accelerationLine(double acceleration, bool printAndTravel);

// The turntable's speed limit over a print: lowers feeds and sums what it
// cost into `tally`.
class TurnRateLimit {
 public:
  TurnRateLimit(const PrinterFacts& facts, TurnLimitTally& tally) : limit_(facts.maxTurnRate), tally_(tally) {}

  // A line between moves that stops the motion, and the pass's end.
  void stop();

  // The feed (units/min, mixed) that keeps `segment` within the limit: `feed`
  // itself, or lower, written as exact mode writes feeds.
  double limitedFeed(const SegmentShape& segment, double feed);
  // The segment as written: at `feed` (the slicer's `slicers`) and the
  // acceleration in force (NaN: unknown, and the cost is the cruise's).
  void planSegment(const SegmentShape& segment, double slicers, double feed, double acceleration);

 private:
  double limit_;
  TurnLimitTally& tally_;
  // Where the acceleration is known, as the firmware's planner would run
  // the moves: its window of segments changes no byte.
  FirmwarePlanner planner_{SQUARE_CORNER_SPEED};
  // Klipper's and Marlin's usual square corner velocity (units/s).
  static constexpr double SQUARE_CORNER_SPEED = 5;
};

// The console's line on what the limit `limit` cost; "" when it cost nothing.
std::string turnLimitSummary(double limit, const TurnLimitTally& tally);

}  // namespace converter
