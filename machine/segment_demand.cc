/*
 * Works out what one polar segment asks of the head and the angle axis, and gathers that over many
 * segments as two maxima and a length-weighted spread.
 */
#include "machine/segment_demand.h"

#include <algorithm>
#include <cmath>

#include "machine/kinematics.h"
#include "machine/motion_time.h"

namespace machine {

SegmentDemand segmentDemand(const Motion& motion, double acceleration) {
  SegmentDemand demand;
  const double firmware = firmwareLength(motion);
  // Negated so that a NaN length, like a zero one, leaves all demands at 0.
  if (!(firmware > 0)) return demand;
  const double head = physicalLength(motion, Kinematics::Polar, 2);
  const double turn = std::fabs(motion.to[Y] - motion.from[Y]);
  const double seconds = durationOf(motion);
  // At radius 100, a one-degree turn moves the head 1.745 units per firmware unit, so 3000 becomes
  // about 5236.
  demand.headAcceleration = acceleration * head / firmware;
  demand.turnAcceleration = acceleration * turn / firmware;
  if (std::isfinite(seconds) && seconds > 0) demand.turnRate = turn / seconds;
  return demand;
}

void DemandFigures::add(const Motion& motion, double acceleration, double planned, bool extrudes) {
  const SegmentDemand demand = segmentDemand(motion, acceleration);
  fastestTurn = std::max(fastestTurn, demand.turnRate);
  // An infinite value would stay the maximum for good.
  if (std::isfinite(demand.turnAcceleration))
    hardestTurnAcceleration = std::max(hardestTurnAcceleration, demand.turnAcceleration);
  // Travel moves count towards both maxima above, but not towards the spread.
  if (extrudes && std::isfinite(planned) && planned > 0 && std::isfinite(acceleration))
    headAcceleration.add(demand.headAcceleration / planned, physicalLength(motion, Kinematics::Polar, 2));
}

}  // namespace machine
