#include "converter/exact_limits.h"

#include <algorithm>
#include <cstdio>

#include "format/feed_text.h"
#include "words/word_value.h"
#include "words/words.h"

namespace converter {

using format::FEED_SCALES;
using format::feedDecimals;
using format::writtenFeed;

namespace {

// An acceleration is written when it moves this share off the one in force:
// the head then accelerates within a few per cent of the planned value.
constexpr double ACCELERATION_STEP = 0.05;
constexpr double LARGEST_ACCELERATION = 1e12;

// The value of the word `letter` (either case) before the line's comment, or
// NaN where it has none that is positive.
double wordOf(const std::vector<std::string_view>& words, std::size_t commentStart, char letter) {
  for (std::size_t k = 1; k < commentStart; ++k) {
    const char c = words[k].front();
    if (c != letter && c != letter + ('a' - 'A')) continue;
    const double value = words::wordValue(words[k]);
    if (std::isfinite(value) && value > 0) return value;
  }
  return NAN;
}

bool isCommand(std::string_view line, std::string_view command) {
  return line.starts_with(command) && (line.size() == command.size() || line[command.size()] == ' ' ||
                                       line[command.size()] == '\t' || line[command.size()] == ';');
}

double smaller(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }

}  // namespace

bool readAccelerationLine(std::string_view line, double fallback, FileAcceleration& file,
                          std::vector<std::string_view>& words) {
  // Without --accel the file's acceleration lines are left as they are.
  if (std::isnan(fallback)) return false;
  const bool setting = isCommand(line, "M204");
  if (!setting && !isCommand(line, "M201")) return false;
  words.clear();
  const std::size_t commentStart = words::splitMoveWords(line, words).commentStart;
  auto value = [&](char letter) { return wordOf(words, commentStart, letter); };
  if (!setting) {
    file.limit = smaller(value('X'), value('Y'));
    return false;
  }
  const double s = value('S');
  // Klipper takes the smaller of P and T; Marlin and RepRapFirmware run
  // printing moves at P.
  const double set = !std::isnan(s) ? s : smaller(value('P'), value('T'));
  if (std::isnan(set)) return false;  // R alone, or nothing the tool reads: passed on
  if (std::isnan(s)) file.printAndTravel = true;
  file.set = set;
  // Not written: the next segment writes what it needs.
  return true;
}

void readFlavourComment(std::string_view line, FileAcceleration& file) {
  if (line.find("FLAVOR:RepRap") != std::string_view::npos ||
      line.find("gcode_flavor = reprapfirmware") != std::string_view::npos)
    file.printAndTravel = true;
}

double plannedAcceleration(const FileAcceleration& file, double fallback) {
  if (std::isnan(fallback)) return NAN;
  if (!std::isnan(file.set)) return smaller(file.set, file.limit);
  if (!std::isnan(file.limit)) return file.limit;
  return fallback;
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
  if (std::isnan(limit_)) return;
  planner_.stop();
  tally_.extraSeconds += planner_.takeExtraSeconds();
}

double TurnRateLimit::limitedFeed(const SegmentShape& segment, double feed) {
  const double head = segment.factor > 0 ? segment.firmwareLength / segment.factor : 0;
  if (segment.extrudes) tally_.extrudedLength += head;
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
    tally_.loweredLength += head;
    tally_.nearest = std::min({tally_.nearest, segment.startRadius, segment.endRadius});
    tally_.farthest = std::max({tally_.farthest, segment.startRadius, segment.endRadius});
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
    tally_.extraSeconds += 60 * segment.firmwareLength * (1 / feed - 1 / slicers);
  }
}

std::string turnLimitSummary(double limit, const TurnLimitTally& tally) {
  if (!(tally.extraSeconds > 0)) return "";
  char text[400];
  const double share = tally.extrudedLength > 0 ? 100 * tally.loweredLength / tally.extrudedLength : 0;
  if (tally.loweredLength > 0) {
    std::snprintf(text, sizeof text,
                  "Turntable limit (%g degrees/s): %.2f %% of the extrusion ran below the slicer's speed, "
                  "between radius %.2f and %.2f; the print takes %.1f s longer",
                  limit, share, tally.nearest, tally.farthest, tally.extraSeconds);
  } else {
    std::snprintf(text, sizeof text,
                  "Turntable limit (%g degrees/s): no extrusion ran below the slicer's speed; the moves "
                  "without extrusion take %.1f s longer",
                  limit, tally.extraSeconds);
  }
  return text;
}

}  // namespace converter
