#include "converter/exact_limits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "format/feed_text.h"

namespace converter {

using format::FEED_SCALES;
using format::feedDecimals;
using format::writtenFeed;

namespace {

// An acceleration is written when it moves this share off the one in force:
// the head then accelerates within a few per cent of the planned value.
constexpr double ACCELERATION_STEP = 0.05;
constexpr double LARGEST_ACCELERATION = 1e12;

// The value of the word `letter` on `line` (before its comment), or NaN.
double wordOf(std::string_view line, char letter) {
  const std::size_t comment = line.find(';');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  for (std::size_t k = 1; k < line.size(); ++k) {
    const char c = line[k];
    if ((c == letter || c == letter + ('a' - 'A')) && (line[k - 1] == ' ' || line[k - 1] == '\t')) {
      const std::string number(line.substr(k + 1, line.find_first_of(" \t", k) - k - 1));
      char* end = nullptr;
      const double value = std::strtod(number.c_str(), &end);
      if (end != number.c_str() && *end == '\0' && std::isfinite(value) && value > 0) return value;
    }
  }
  return NAN;
}

bool isCommand(std::string_view line, std::string_view command) {
  return line.starts_with(command) && (line.size() == command.size() || line[command.size()] == ' ' ||
                                       line[command.size()] == '\t' || line[command.size()] == ';');
}

double smaller(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }

}  // namespace

bool AccelerationPlan::readLine(std::string_view line) {
  // Without --accel the file's acceleration lines are left as they are.
  if (std::isnan(fallback_)) return false;
  if (isCommand(line, "M204")) {
    const double s = wordOf(line, 'S'), p = wordOf(line, 'P'), t = wordOf(line, 'T');
    // Klipper takes the smaller of P and T; Marlin and RepRapFirmware run
    // printing moves at P.
    const double value = !std::isnan(s) ? s : smaller(p, t);
    if (std::isnan(value)) return false;  // R alone, or nothing the tool reads: passed on
    if (std::isnan(s)) printAndTravel_ = true;
    fileAcceleration_ = value;
    // Not written: the next segment writes what it needs.
    return true;
  }
  if (isCommand(line, "M201")) fileLimit_ = smaller(wordOf(line, 'X'), wordOf(line, 'Y'));
  return false;
}

void AccelerationPlan::readComment(std::string_view line) {
  if (line.find("FLAVOR:RepRap") != std::string_view::npos ||
      line.find("gcode_flavor = reprapfirmware") != std::string_view::npos)
    printAndTravel_ = true;
}

double AccelerationPlan::planned() const {
  if (std::isnan(fallback_)) return NAN;
  if (!std::isnan(fileAcceleration_)) return smaller(fileAcceleration_, fileLimit_);
  if (!std::isnan(fileLimit_)) return fileLimit_;
  return fallback_;
}

std::string accelerationLine(double acceleration, bool printAndTravel) {
  // No firmware takes more; the text stays within what a feed's may hold.
  const double value = writtenFeed(std::fmin(acceleration, LARGEST_ACCELERATION));
  char text[64];
  char* p = std::copy_n(printAndTravel ? "M204 P" : "M204 S", 6, text);
  p = format::writeFeedText(p, value);
  if (printAndTravel) {
    p = std::copy_n(" T", 2, p);
    p = format::writeFeedText(p, value);
  }
  return std::string(text, p);
}

double accelerationBefore(const SegmentShape& segment, double planned, double turnLimit, double inForce) {
  if (std::isnan(planned)) return NAN;
  double wanted = segment.factor > 0 ? planned * segment.factor : std::isnan(inForce) ? planned : inForce;
  // The angle axis takes the acceleration's share turn / length of it.
  const double cap = segment.turn > 0 ? turnLimit * segment.firmwareLength / segment.turn : NAN;
  const bool capped = !std::isnan(cap) && wanted > cap;
  if (capped) wanted = cap;
  if (!std::isnan(inForce) && std::fabs(wanted - inForce) <= ACCELERATION_STEP * inForce && !(inForce > cap))
    return NAN;
  if (!capped) return writtenFeed(wanted);
  // Rounded down: the written value may not exceed the cap.
  const double scale = FEED_SCALES[feedDecimals(wanted)];
  return std::floor(wanted * scale) / scale;
}

void TurnRateLimit::stop() {
  if (!std::isnan(limit_)) planner_.stop();
}

double TurnRateLimit::limitedFeed(const SegmentShape& segment, double feed) {
  const double head = segment.factor > 0 ? segment.firmwareLength / segment.factor : 0;
  if (segment.extrudes) extrudedLength_ += head;
  if (std::isnan(limit_)) return feed;
  const bool lowers = segment.turn > 0 && feed > 0 && feed > limit_ * 60 * segment.firmwareLength / segment.turn;
  if (!lowers) return feed;
  // The firmware runs the segment's length at the feed; the angle axis
  // covers its turn meanwhile.
  const double fastest = limit_ * 60 * segment.firmwareLength / segment.turn;
  double lowered = writtenFeed(fastest);
  const double unit = 1 / FEED_SCALES[feedDecimals(lowered)];
  while (lowered > fastest && lowered > unit) lowered = writtenFeed(lowered - unit);
  if (segment.extrudes) {
    loweredLength_ += head;
    nearest_ = std::min({nearest_, segment.startRadius, segment.endRadius});
    farthest_ = std::max({farthest_, segment.startRadius, segment.endRadius});
  }
  return lowered;
}

void TurnRateLimit::planSegment(const SegmentShape& segment, double slicers, double feed, double acceleration) {
  if (std::isnan(limit_)) return;
  if (acceleration > 0 && segment.firmwareLength > 0) {
    planner_.addSegment(segment.firmwareLength, segment.dr, segment.dAngle, segment.dz, segment.extruded,
                        acceleration, slicers / 60, feed / 60);
  } else {
    // Unknown acceleration, or a turn in place: the cruise's cost.
    extraSeconds_ += 60 * segment.firmwareLength * (1 / feed - 1 / slicers);
  }
}

std::string TurnRateLimit::summary() const {
  const double extraSeconds = extraSeconds_ + planner_.extraSeconds();
  if (!(extraSeconds > 0)) return "";
  char text[400];
  const double share = extrudedLength_ > 0 ? 100 * loweredLength_ / extrudedLength_ : 0;
  if (loweredLength_ > 0) {
    std::snprintf(text, sizeof text,
                  "Turntable limit (%g degrees/s): %.2f %% of the extrusion ran below the slicer's speed, "
                  "between radius %.2f and %.2f; the print takes %.1f s longer",
                  limit_, share, nearest_, farthest_, extraSeconds);
  } else {
    std::snprintf(text, sizeof text,
                  "Turntable limit (%g degrees/s): no extrusion ran below the slicer's speed; the moves "
                  "without extrusion take %.1f s longer",
                  limit_, extraSeconds);
  }
  return text;
}

}  // namespace converter
