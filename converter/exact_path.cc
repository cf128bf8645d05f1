#include "converter/exact_path.h"

#include <algorithm>
#include <cmath>

#include "converter/degrees.h"

namespace converter {

namespace {

// The head's speed may vary by this factor along a segment: with the feed's
// own step (a half per cent) it stays within 3 % of the slicer's.
constexpr double SPEED_SPREAD = 1.02;
// No segment turns the bed further, so that the short way is never in doubt.
constexpr double LARGEST_TURN = 90;
// A point this far from the centre, as a share of the tolerance, is at it.
constexpr double CENTRE_SHARE = 1e-2;
// No segment is cut shorter than this share of the tolerance, whatever the
// tolerance: the cut of a move always ends.
constexpr double SHORTEST_SHARE = 1e-5;
constexpr int SEARCH_LIMIT = 60;

double headSpeed(const PolarStep& step, double radius) {
  const double dr = step.endRadius - step.startRadius;
  const double sweep = radius * step.turn * RADIANS_PER_DEGREE;
  return std::sqrt(dr * dr + sweep * sweep + step.rise * step.rise);
}

// Into (-180, 180]: the short way from one raw angle to another.
double shortTurn(double from, double to) {
  double turn = to - from;
  if (turn > HALF_TURN_DEGREES) turn -= TURN_DEGREES;
  if (turn <= -HALF_TURN_DEGREES) turn += TURN_DEGREES;
  return turn;
}

double length(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace

double firmwareLength(const PolarStep& step) {
  const double dr = step.endRadius - step.startRadius;
  return std::sqrt(dr * dr + step.turn * step.turn + step.rise * step.rise);
}

double headLength(const PolarStep& step) {
  const double middle = (step.startRadius + step.endRadius) * 0.5;
  return (headSpeed(step, step.startRadius) + 4 * headSpeed(step, middle) +
          headSpeed(step, step.endRadius)) / 6;
}

double speedSpread(const PolarStep& step) {
  const double slow = headSpeed(step, std::fmin(step.startRadius, step.endRadius));
  const double fast = headSpeed(step, std::fmax(step.startRadius, step.endRadius));
  if (fast == 0) return 1;
  return fast / slow;  // infinite when the head stands still at one end
}

// The head's point p(t) = r(t)(cos θ(t), sin θ(t)) with r and θ linear; the
// line's q(t) linear too, both equal at t = 0 and 1. Then |p − q| is at most
// an eighth of the largest |p''|, and |p''| = |θ'|·sqrt(4r'² + r²θ'²).
double bowFromLine(const PolarStep& step) {
  const double dr = step.endRadius - step.startRadius;
  const double turn = step.turn * RADIANS_PER_DEGREE;
  const double outer = std::fmax(step.startRadius, step.endRadius);
  return std::fabs(turn) * std::sqrt(4 * dr * dr + outer * outer * turn * turn) / 8;
}

// As for a line, with q(t) the arc's point; |p − q| is at most an eighth of
// the largest |p'' − q''|. Both are of the form rot(φ)·(−ρφ'², 2ρ'φ') for a
// radius ρ and angle φ linear in t (r, θ for the head; R, ψ about the arc's
// centre), which bounds that in two ways, each the tighter somewhere:
// - its value halfway plus half the largest |p'''| and |q'''|, each
//   φ'²·sqrt(9ρ'² + ρ²φ'²): for short pieces;
// - |A − B| + 2|sin((θ − ψ)/2)|·|B| for the two frames' vectors A and B, at
//   their largest at an end, as all three are convex in t: exact for an arc
//   about the machine's centre.
double bowFromArc(const PolarStep& step, double startAngle, const Arc& arc, double t0, double t1) {
  const double dr = step.endRadius - step.startRadius;
  const double turn = step.turn * RADIANS_PER_DEGREE;
  const double sweep = arc.sweep * (t1 - t0);
  const double radiusChange = arc.endRadius - arc.startRadius;
  const double dR = radiusChange * (t1 - t0);
  const double R0 = arc.startRadius + radiusChange * t0, R1 = arc.startRadius + radiusChange * t1;
  const double pAcross = 2 * dr * turn, qAcross = 2 * dR * sweep;
  auto headOut = [&](double r) { return -r * turn * turn; };
  auto arcOut = [&](double R) { return -R * sweep * sweep; };

  const double theta = (startAngle + step.turn * 0.5) * RADIANS_PER_DEGREE;
  const double psi = arc.startDirection + arc.sweep * (t0 + t1) * 0.5;
  const double pOut = headOut((step.startRadius + step.endRadius) * 0.5), qOut = arcOut((R0 + R1) * 0.5);
  const double ct = std::cos(theta), st = std::sin(theta);
  const double cp = std::cos(psi), sp = std::sin(psi);
  const double dx = (pOut * ct - pAcross * st) - (qOut * cp - qAcross * sp);
  const double dy = (pOut * st + pAcross * ct) - (qOut * sp + qAcross * cp);
  const double outer = std::fmax(step.startRadius, step.endRadius), outerArc = std::fmax(R0, R1);
  const double pJerk = turn * turn * std::sqrt(9 * dr * dr + outer * outer * turn * turn);
  const double qJerk = sweep * sweep * std::sqrt(9 * dR * dR + outerArc * outerArc * sweep * sweep);
  const double byMiddle = length(dx, dy) + 0.5 * (pJerk + qJerk);

  const double apart = std::fmax(length(headOut(step.startRadius) - arcOut(R0), pAcross - qAcross),
                                 length(headOut(step.endRadius) - arcOut(R1), pAcross - qAcross));
  const double arcLargest = std::fmax(length(arcOut(R0), qAcross), length(arcOut(R1), qAcross));
  // The frames' angle apart, at the start and the end.
  const double from =
      std::remainder(startAngle * RADIANS_PER_DEGREE - (arc.startDirection + arc.sweep * t0), TURN_RADIANS);
  const double to = from + (turn - sweep);
  const double half = 0.5 * TURN_RADIANS;
  const double across = std::fmax(std::fabs(from), std::fabs(to)) >= half
                            ? 1
                            : std::fmax(std::fabs(std::sin(from * 0.5)), std::fabs(std::sin(to * 0.5)));
  const double byEnds = apart + 2 * across * arcLargest;
  return std::fmin(byMiddle, byEnds) / 8;
}

Point MovePath::at(double t) const {
  if (t >= 1) return end;
  if (isArc) return arc.at(t);
  return {start.x + t * (end.x - start.x), start.y + t * (end.y - start.y)};
}

namespace {

// Where the path comes nearest the centre, as a fraction strictly inside
// (0, 1); 2 when it does not come nearer inside the move.
double closestApproach(const MovePath& path) {
  if (!path.isArc) {
    const double dx = path.end.x - path.start.x, dy = path.end.y - path.start.y;
    const double dd = dx * dx + dy * dy;
    if (dd == 0) return 2;
    const double t = -(path.start.x * dx + path.start.y * dy) / dd;
    return t > 0 && t < 1 ? t : 2;
  }
  const Point c = path.arc.centre;
  if (c.x == 0 && c.y == 0) return 2;  // every point as near
  double ahead = std::atan2(-c.y, -c.x) - path.arc.startDirection;
  if (path.arc.sweep > 0) {
    ahead = std::fmod(ahead, TURN_RADIANS);
    if (ahead < 0) ahead += TURN_RADIANS;
  } else {
    ahead = std::fmod(ahead, TURN_RADIANS);
    if (ahead > 0) ahead -= TURN_RADIANS;
  }
  const double t = ahead / path.arc.sweep;
  return t > 0 && t < 1 ? t : 2;
}

}  // namespace

ExactCut::ExactCut(const MovePath& path, double angle, double rise, double tolerance)
    : path_(path), rise_(rise), tolerance_(tolerance), centre_(tolerance * CENTRE_SHARE), step_(1) {
  // An arc that sweeps nothing, its radius alone changing, is as long as
  // its chord at least.
  const double chord = length(path.end.x - path.start.x, path.end.y - path.start.y);
  length_ = path.isArc ? std::fmax(path.arc.length(), chord) : chord;
  radius0_ = length(path.start.x, path.start.y);
  angle0_ = angle;
  if (radius0_ <= centre_) {
    radius0_ = 0;
  } else {
    angle0_ = std::atan2(path.start.y, path.start.x) * DEGREES_PER_RADIAN;
  }
  const double t = closestApproach(path);
  if (t < 1) {
    // (Where that is at an end already, the end is the point. An end
    // inside the centre zone is written at the centre, as the closest
    // approach would be: a split there writes the centre twice.)
    const Point p = path.at(t), end = path.at(1);
    const bool atAnEnd = radius0_ == 0 || length(end.x, end.y) <= centre_ ||
                         length(p.x - path.start.x, p.y - path.start.y) <= centre_ ||
                         length(p.x - path.end.x, p.y - path.end.y) <= centre_;
    if (length(p.x, p.y) <= tolerance && !atAnEnd) split_ = t;
  }
}

bool ExactCut::next(ExactPoint& point) {
  if (pending_) {
    pending_ = false;
    point = pendingPoint_;
  } else {
    if (t0_ >= 1) return false;
    const double limit = split_ > t0_ && split_ < 1 ? split_ : 1;
    double h = std::fmin(step_, limit - t0_);
    for (int tries = 0;; ++tries) {
      // A rest shorter than the cut ever refines is a rounding of t: the
      // step takes it, or it would be a segment to the same written point.
      const bool atLimit = h >= limit - t0_ || (limit - t0_ - h) * length_ < tolerance_ * SHORTEST_SHARE;
      const double t1 = atLimit ? limit : t0_ + h;
      const Point p1 = path_.at(t1);
      double radius = length(p1.x, p1.y), angle = angle0_;
      if (radius <= centre_) {
        radius = 0;  // the angle held
      } else {
        angle = std::atan2(p1.y, p1.x) * DEGREES_PER_RADIAN;
      }
      // From the centre the head first turns in place, then runs out radially.
      const double from = radius0_ == 0 ? angle : angle0_;
      const PolarStep step = {radius0_, radius, shortTurn(from, angle), rise_ * (t1 - t0_)};
      const double bow = path_.isArc ? bowFromArc(step, from, path_.arc, t0_, t1) : bowFromLine(step);
      const double spread = speedSpread(step);
      double shrink = 1;
      if (bow > tolerance_) shrink = std::fmin(shrink, 0.9 * std::sqrt(tolerance_ / bow));
      if (spread > SPEED_SPREAD) shrink = std::fmin(shrink, 0.9 * (SPEED_SPREAD - 1) / (spread - 1));
      if (std::fabs(step.turn) > LARGEST_TURN) shrink = std::fmin(shrink, 0.9 * LARGEST_TURN / std::fabs(step.turn));
      if (shrink == 1 || tries == SEARCH_LIMIT || h * length_ < tolerance_ * SHORTEST_SHARE) {
        step_ = h * 1.5;
        const double head = headLength(step);
        point = {t1, radius, angle, head > 0 ? firmwareLength(step) / head : 1, false};
        if (radius0_ == 0 && radius != 0 && angle != angle0_) {
          pending_ = true;
          pendingPoint_ = point;
          point = {t0_, 0, angle, 0, true};
        }
        break;
      }
      h *= std::fmax(std::fmin(shrink, 0.8), 0.02);
    }
  }
  t0_ = point.t;
  radius0_ = point.radius;
  angle0_ = point.angle;
  return true;
}

int arcSegmentsWithin(const Arc& arc, Point start, double angle, Point end, int n, double tolerance) {
  // Beyond this many the arc is a whole print's worth of lines: a fault of
  // the arc itself (a point at the centre gives no angle), not of the cut.
  constexpr int MOST = 1 << 20;
  for (int round = 0; round < 8 && n < MOST; ++round) {
    double worst = 0;
    double r0 = length(start.x, start.y), a0 = angle;
    for (int i = 1; i <= n; ++i) {
      const Point p = i == n ? end : arc.at(static_cast<double>(i) / n);
      const double r1 = length(p.x, p.y), a1 = std::atan2(p.y, p.x) * DEGREES_PER_RADIAN;
      const PolarStep step = {r0, r1, shortTurn(a0, a1), 0};
      worst = std::fmax(worst, bowFromArc(step, a0, arc, static_cast<double>(i - 1) / n,
                                          static_cast<double>(i) / n));
      r0 = r1;
      a0 = a1;
    }
    if (worst <= tolerance) return n;
    const double more = std::ceil(n * std::sqrt(worst / tolerance) * 1.05);
    n = more < MOST ? std::max(n + 1, static_cast<int>(more)) : MOST;
  }
  return n;
}

}  // namespace converter
