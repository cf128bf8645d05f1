// How long a move takes and how fast the head goes: the firmware measures a
// move in its own axes' units (on the polar machine, units of radius and
// degrees of angle alike) and runs that length at the feed rate times the
// M220 factor; the head's speed over the bed follows from where those axes
// take it. Acceleration is left out: the figures are the planned cruise.
#pragma once

#include "machine/firmware.h"
#include "machine/kinematics.h"

namespace machine {

// The length the firmware plans: sqrt(ΔX² + ΔY² + ΔZ²) of the axis values
// for a straight move, E alone when no other axis moves; for an arc, the
// arc's length in its plane (radius × |sweep|) with the third axis's travel
// as a helix has it.
double firmwareLength(const Motion& motion);

// Seconds to run `length` at `feed` (units per minute) and `speedFactor`
// (percent): infinite at a feed of 0 or below.
double durationOf(double length, double feed, double speedFactor);

// Seconds `motion` takes at `feed` and `speedFactor`, or at its own.
double durationOf(const Motion& motion, double feed, double speedFactor);
double durationOf(const Motion& motion);

// The head's travel over the bed per unit of t at t in [0, 1] along
// `motion` (its speed were the motion to take one unit of time): on the
// polar machine sqrt(Δr² + (r(t)·Δθ)² + Δz²), Δθ in radians.
double headRateAt(const Motion& motion, Kinematics kinematics, double t);

// The head's speed over the bed (units per second, Z included) at t in
// [0, 1] along `motion`: the axes move uniformly in time, so on the polar
// machine it is sqrt(Δr² + (r(t)·Δθ)²) over the duration, slower near the
// centre for the same angle.
double headSpeedAt(const Motion& motion, Kinematics kinematics, double t);

// The head's path length over the bed, from `samples` equal steps of t
// (Simpson's rule over the speed).
double physicalLength(const Motion& motion, Kinematics kinematics, int samples = 64);

}  // namespace machine
