#include "tests/physical/conversion_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "converter/centre_compensation.h"
#include "converter/converted_header.h"
#include "words/move_kind.h"
#include "machine/kinematics.h"
#include "machine/motion_time.h"
#include "tests/physical/cartesian_reading.h"
#include "tests/physical/converter_reading.h"
#include "tests/physical/polar_reading.h"

namespace physical {

using words::MoveKind;
using converter::VER_STRING;
using converter::flowPercentForRadius;
using words::moveKindOf;
using converter::speedPercentForRadius;

namespace {

using machine::E;
using machine::GcodeLine;
using machine::Kinematics;
using machine::Word;
using machine::X;
using machine::Y;
using machine::Z;

constexpr double SEGMENTS_PER_UNIT = 3;
// After a move that leaves the written angle above this, a re-base follows.
constexpr double REBASE_ABOVE = 1000000;
constexpr double HALF_TURN = 180;
// Counts of segments are worked out on both sides with their own roundings:
// a count this close to a whole number may come out either way.
constexpr double COUNT_ROUNDING = 1e-9;
constexpr double MOST_SEGMENTS_CHECKED = 1e7;
constexpr std::size_t SHOWN = 80;
// Arcs keep the head this near them in either mode.
constexpr double ARC_TOLERANCE = 0.01;
// Exact mode: the head's speed over the slicer's, all along a segment.
constexpr double SPEED_MISS = 0.03;
// Feeds are written to five decimals at most: a feed of a ten-thousandth of
// a unit per minute cannot be written nearer than a few per cent.
constexpr double FEED_TEXT_STEP = 1e-5;
// Exact mode with --accel: the head's acceleration within this share of the
// planned value at p5-p95 (the tool writes a change past 5 %).
constexpr double ACCELERATION_MISS = 0.10;
// A segment turning the bed this near --max-turn-rate was slowed for it
// (the feed in force is kept within half a per cent, never above).
constexpr double TURN_LIMIT_SHARE = 0.98;
// Points sampled along each segment's head path.
constexpr int SAMPLES = 16;
constexpr double SECONDS_PER_MINUTE = 60;
// In exact mode a point within this share of the tolerance from the centre is
// written at the centre.
constexpr double EXACT_CENTRE_SHARE = 1e-2;
// Angles summed from relative steps differ by their text's rounding: a turn
// smaller than this is none.
constexpr double TURN_ROUNDING = 1e-6;

void splitLines(std::string_view text, std::vector<std::string_view>& lines) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string shown(std::string_view text) {
  std::string s(text.substr(0, SHOWN));
  if (text.size() > SHOWN) s += "...";
  return s;
}

bool letterIn(const Word& word, std::string_view letters) {
  return word.letter != 0 && letters.find(word.letter) != std::string_view::npos;
}

// The texts of the line's words but those of `dropped` letters.
void textsWithout(const GcodeLine& line, std::string_view dropped, std::vector<std::string_view>& texts) {
  texts.clear();
  for (const Word& word : line.words)
    if (!letterIn(word, dropped)) texts.push_back(word.text);
}

// A comment's words: the converter writes them one space apart.
void commentWords(std::string_view comment, std::vector<std::string_view>& words) {
  words.clear();
  for (std::size_t i = 0; i < comment.size();) {
    if (comment[i] == ' ' || comment[i] == '\t') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < comment.size() && comment[end] != ' ' && comment[end] != '\t') ++end;
    const std::string_view word = machine::trimBlanks(comment.substr(i, end - i));
    if (!word.empty()) words.push_back(word);
    i = end;
  }
}

bool sameComment(const GcodeLine& a, const GcodeLine& b, std::vector<std::string_view>& scratchA,
                 std::vector<std::string_view>& scratchB) {
  commentWords(a.comment, scratchA);
  commentWords(b.comment, scratchB);
  return scratchA == scratchB;
}

// How far from the path a written point may lie: a millionth of a unit, more
// only where the coordinates are so large that their digits run out first.
double reachOf(const PathPiece& piece) { return 1e-6 * std::max(1.0, sizeOf(piece) / 1000); }

// The same for extruder distances and Z, against the size of the values.
double amountReach(double size) { return 1e-6 * std::max(1.0, std::fabs(size) / 1e6); }

// No point of the piece lies farther than this from the machine's centre.
double farthestFromCentre(const PathPiece& piece) {
  const double ends = std::max(distanceBetween(piece.from, {0, 0}), distanceBetween(piece.to, {0, 0}));
  if (!piece.arc) return ends;
  const machine::BlendedArc& a = piece.shape;
  return std::max(ends, distanceBetween(a.centre, {0, 0}) + std::max(a.startRadius, a.endRadius));
}

// How far back along the piece a point may seem to lie, as a parameter.
double parameterReach(const PathPiece& piece, double reach) {
  const double scale = piece.arc ? std::fabs(piece.shape.sweep) * std::min(piece.shape.startRadius, piece.shape.endRadius)
                                 : lengthOf(piece);
  return scale > 0 ? std::min(1.0, reach / scale) : 1.0;
}

// On an arc whose radius changes, equal steps of the angle are not equal
// lengths: how much the head's speed along it differs from end to end.
double speedSpread(const PathPiece& piece) {
  if (!piece.arc) return 0;
  const double radial = piece.shape.endRadius - piece.shape.startRadius;
  auto speed = [&](double radius) { return std::sqrt(radial * radial + radius * radius * piece.shape.sweep * piece.shape.sweep); };
  const double slowest = speed(std::min(piece.shape.startRadius, piece.shape.endRadius));
  const double fastest = speed(std::max(piece.shape.startRadius, piece.shape.endRadius));
  return slowest > 0 ? (fastest - slowest) / slowest : INFINITY;
}

Motion motionOf(MoveKind kind) {
  switch (kind) {
    case MoveKind::Straight: return Motion::Straight;
    case MoveKind::ClockwiseArc: return Motion::ClockwiseArc;
    case MoveKind::CounterClockwiseArc: return Motion::CounterClockwiseArc;
    case MoveKind::NotAMove: break;
  }
  return Motion::None;
}

// The band of a radius read back from its ten-decimal text: the radius the
// tool worked with may lie on either side of a band edge.
// The bands multiply the file's own factor.
bool inBand(double percent, double radius, int (*band)(double), double fileFactor) {
  const double reach = 1e-6 * std::max(1.0, radius);
  for (double r : {radius, radius - reach, radius + reach})
    if (percent == converter::scaledPercent(band(r), fileFactor)) return true;
  return false;
}

// Whole percentages as the tool writes them: "M220 S" and digits.
bool readPercent(std::string_view line, std::string_view prefix, int& percent) {
  // Up to 30000: the bands' 300 of a file's own 10000.
  if (!startsWith(line, prefix) || line.size() == prefix.size() || line.size() > prefix.size() + 5)
    return false;
  int value = 0;
  for (char c : line.substr(prefix.size())) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  percent = value;
  return true;
}

// Why `input` is no G-code text a firmware reads line by line as the tool
// does, or nullptr: a NUL before the file's last run of them, another
// control byte, or a carriage return that a line feed does not follow.
const char* textFaultOf(std::string_view input) {
  std::size_t end = input.size();
  while (end > 0 && input[end - 1] == '\0') --end;
  for (std::size_t i = 0; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte == '\0') return "a NUL byte";
    if (byte == '\r') {
      std::size_t next = i;
      while (next < end && input[next] == '\r') ++next;
      if (next < end && input[next] != '\n') return "a carriage return alone";
      i = next - 1;
    } else if (byte < 0x20 && !(byte >= '\t' && byte <= '\f')) {
      return "a control byte";
    }
  }
  return nullptr;
}

class Checker {
 public:
  Checker(std::string_view output, const CheckOptions& options, CheckReport& report)
      : options_(options), report_(report) {
    splitLines(output, out_);
  }

  bool lost() const { return lost_; }

  void checkHeader() {
    if (out_.size() < 5 || out_[0] != "; " + VER_STRING || out_[1] != "; " || !startsWith(out_[2], "; ") ||
        !out_[3].empty() || out_[4] != "; ") {
      fail(Fault::Header, "the output does not start with the five header lines");
      lost_ = true;
    }
    next_ = 5;
    if (options_.optionsLine) {
      if (out_.size() < 6 || !startsWith(out_[5], converter::OPTIONS_LINE)) {
        fail(Fault::Header, "the header has no options line");
        lost_ = true;
      }
      next_ = 6;
    }
  }

  void checkLine(std::size_t number, std::string_view line) {
    lineNumber_ = number;
    lineText_ = line;
    if (!line.empty() && line.front() == ';') return checkComment();
    const CartesianLine in = readCartesianLine(cart_, line);
    // With --accel the file's own M204 sets the plan, and is not written.
    if (managesAcceleration() && cart_.line.is('M', 204) &&
        (cart_.line.has('S') || cart_.line.has('P') || cart_.line.has('T')))
      return;
    const MoveKind kind = moveKindOf(line);
    if (motionOf(kind) != in.motion)
      fail(Fault::Classification, "the move classification disagrees with what the line does");
    if (in.refusal) {
      fail(Fault::Refusal, std::string("converted a line the tool must refuse (") + in.refusal + ")");
      lost_ = true;
      return;
    }
    if (in.motion != Motion::None && homedElsewhere_) {
      fail(Fault::Refusal, "converted a move after a G28 that left the printer off the file's point");
      lost_ = true;
      return;
    }
    if (kind == MoveKind::NotAMove) {
      checkOtherLine(in);
      if (in.homesXY) followHome();
    } else if (in.motion == Motion::None) {
      lost_ = true;
    } else {
      checkMove(in);
    }
    report_.figures.filamentIn += in.filament;
    report_.figures.extrudedIn += std::max(0.0, in.filament);
    followExtruderDoubt(in);
  }

  void checkEnd() {
    // The tool's own closing lines: the overrides back to 100.
    for (std::string_view text; take(text);) {
      if (!takeOverride(text)) {
        lineNumber_ = 0;
        fail(Fault::ExtraOutput, "output line that no input line accounts for: " + shown(text));
        return;
      }
    }
    if (speed_ != fileSpeed_ || flow_ != fileFlow_) {
      lineNumber_ = 0;
      fail(Fault::FactorAtEnd, "the file ends with speed " + std::to_string(speed_) + " and flow " +
                                   std::to_string(flow_));
    }
    const CheckFigures& f = report_.figures;
    const machine::RatioSpread& acceleration = f.demand.headAcceleration;
    if (managesAcceleration() && acceleration.total() > 0 &&
        !(acceleration.percentile(0.05) >= 1 - ACCELERATION_MISS && acceleration.percentile(0.95) <= 1 + ACCELERATION_MISS)) {
      lineNumber_ = 0;
      fail(Fault::Acceleration, "the head accelerates at " + std::to_string(acceleration.percentile(0.05)) + " to " +
                                    std::to_string(acceleration.percentile(0.95)) + " times the planned value (p5-p95)");
    }
    if (!(std::fabs(f.filamentOut - f.filamentIn) <= 1e-6 * std::max(1.0, filamentMoved_) + filamentRounding_)) {
      lineNumber_ = 0;
      fail(Fault::FilamentTotal, "the output feeds " + std::to_string(f.filamentOut) + " in all, the input " +
                                     std::to_string(f.filamentIn));
    }
  }

 private:
  void fail(Fault fault, const std::string& what) {
    ++report_.failureCount;
    if (report_.failures.size() >= options_.keptFailures) return;
    std::string message = what;
    if (lineNumber_ > 0) message = "line " + std::to_string(lineNumber_) + ": " + what + ": " + shown(lineText_);
    report_.failures.push_back({fault, lineNumber_, message});
  }

  bool take(std::string_view& text) {
    if (next_ >= out_.size()) return false;
    text = out_[next_++];
    return true;
  }

  bool peek(std::string_view& text) const {
    if (next_ >= out_.size()) return false;
    text = out_[next_];
    return true;
  }

  bool managesAcceleration() const { return options_.exact && !std::isnan(options_.acceleration); }

  // An acceleration line exact mode writes with --accel.
  bool isAccelerationLine(std::string_view text) const {
    return managesAcceleration() && (startsWith(text, "M204 S") || startsWith(text, "M204 P"));
  }

  // The file's own M220 or M221, passed on: the printer holds it, and the
  // bands multiply it.
  void followFileFactor() {
    const GcodeLine& line = cart_.line;
    if (line.letter != 'M' || (line.number != 220 && line.number != 221) || line.subcode >= 0) return;
    if (!line.has('S') || !converter::isFileFactor(line.value('S'))) return;
    (line.number == 220 ? fileSpeed_ : fileFlow_) = line.value('S');
    (line.number == 220 ? speed_ : flow_) = line.value('S');
  }

  // A speed or flow override the tool wrote, or an acceleration line.
  bool takeOverride(std::string_view text) {
    int percent;
    if (isAccelerationLine(text)) {
      readPolarLine(polar_, text);
      return true;
    }
    if (readPercent(text, "M220 S", percent)) {
      speed_ = percent;
    } else if (readPercent(text, "M221 S", percent)) {
      flow_ = percent;
    } else {
      return false;
    }
    readPolarLine(polar_, text);
    return true;
  }

  // A re-base the tool wrote: it renames the angle, so it must not turn the bed.
  bool takeRebase(std::string_view text) {
    if (!startsWith(text, "G92 Y")) return false;
    const PolarLine p = readPolarLine(polar_, text);
    ++report_.figures.rebases;
    if (!p.finite) fail(Fault::NotFinite, "re-base to a number that is not finite: " + shown(text));
    if (!(std::fabs(std::remainder(p.angleRename, 360)) <= 1e-6))
      fail(Fault::Rebase, "re-base that turns the bed: " + shown(text));
    if (!(polar_.angle() >= -1e-6)) fail(Fault::NegativeAngle, "re-base below angle 0: " + shown(text));
    return true;
  }

  void checkOtherLine(const CartesianLine& in) {
    std::string_view text;
    if (in.renamesXY) {
      // Renaming X or Y is the tool's business; the rest goes to the printer.
      textsWithout(cart_.line, "XY", expected_);
      if (expected_.empty()) return;  // a bare G92 would zero every axis
      if (!take(text)) return outputEnds();
      readAsConverted(text, polar_.line);
      textsWithout(polar_.line, "", written_);
      if (polar_.line.command != cart_.line.command || written_ != expected_ ||
          !sameComment(polar_.line, cart_.line, carriedFirst_, carriedRest_)) {
        fail(Fault::LineChanged, "G92 not written without its X and Y words (" + shown(text) + ")");
        lost_ = true;
        return;
      }
    } else {
      if (!take(text)) return outputEnds();
      // Exact mode's acceleration given back, then its feed.
      while (options_.exact && text != lineText_ && (isFeedLine(text) || isAccelerationLine(text))) {
        readPolarLine(polar_, text);
        if (!take(text)) return outputEnds();
      }
      if (text != lineText_) {
        fail(Fault::LineChanged, "written as " + shown(text));
        lost_ = true;
        return;
      }
    }
    const double extruderBefore = polar_.firmware.position[E];
    const PolarLine p = readPolarLine(polar_, text);
    followFileFactor();
    measureOtherLine(in);
    // Exact mode changes the feed from segment to segment: a line passed on
    // that moves Z or E must find the slicer's again (to the written digits).
    const double slicerFeed = cart_.firmware.feed;
    if (options_.exact && (in.zChange != 0 || in.filament != 0) &&
        !(std::fabs(polar_.firmware.feed - slicerFeed) <= 1e-3 * std::fabs(slicerFeed)))
      fail(Fault::OtherAxes, "runs at feed " + std::to_string(polar_.firmware.feed) + ", not the slicer's " +
                                 std::to_string(slicerFeed));
    checkFilament(in, p.filament, extruderBefore, 1);
    if (!(std::fabs(p.zChange - in.zChange) <= amountReach(cart_.firmware.position[Z])))
      fail(Fault::OtherAxes, "Z moves otherwise");
  }

  // G28 runs on both machines as firmware runs it (its line passes
  // unchanged): the Cartesian head goes to 0 on the homed axes, the polar
  // one to radius 0 and angle 0 on them. Where the two heads then differ
  // (the radius or the angle homed alone), no move can follow faithfully,
  // and the converter must refuse the next one.
  void followHome() {
    const Point cartesian = {cart_.firmware.machine[X], cart_.firmware.machine[Y]};
    const Point polar = machine::headPoint(machine::Kinematics::Polar, polar_.radius(), polar_.firmware.machine[Y]);
    const double size = std::max({1.0, std::fabs(cartesian.x), std::fabs(cartesian.y)});
    // Exact mode's point at the centre stands for the file's points within
    // its centre zone, after a home of the other axis as before it.
    const double atCentre = options_.exact ? options_.tolerance * EXACT_CENTRE_SHARE : 0;
    const bool bothAtCentre = machine::distanceBetween(polar, {0, 0}) <= 1e-6 * size &&
                              machine::distanceBetween(cartesian, {0, 0}) <= atCentre;
    homedElsewhere_ = !(machine::distanceBetween(cartesian, polar) <= 1e-6 * size) && !bothAtCentre;
  }

  void checkComment() {
    if (!options_.keptComments) return;
    std::string_view text;
    if (!take(text)) return outputEnds();
    if (text != lineText_) {
      fail(Fault::LineChanged, "comment written as " + shown(text));
      lost_ = true;
    }
  }

  void outputEnds() {
    fail(Fault::Segments, "the output ends before this line");
    lost_ = true;
  }

  // What a line feeds: under absolute E the position it leaves the extruder
  // at, which the next line starts from; otherwise the amount. Digits run out
  // first on the largest position either machine has held over the line.
  // Amounts are written to ten decimals each: `lines` of them may sum to
  // half a unit of the tenth decimal off per line.
  void checkFilament(const CartesianLine& in, double fed, double polarBefore, std::size_t lines) {
    const double cartBefore = in.extruderTarget - in.filament;
    const double size = std::max({std::fabs(in.extruderTarget), std::fabs(in.filament), std::fabs(cartBefore),
                                  std::fabs(polarBefore), std::fabs(polar_.firmware.position[E])});
    const double miss = in.extrudes && !in.relativeExtrusion ? std::fabs(polar_.firmware.position[E] - in.extruderTarget)
                                                             : std::fabs(fed - in.filament);
    report_.figures.largestFilamentMiss = std::max(report_.figures.largestFilamentMiss, miss);
    const double rounding = in.extrudes && !in.relativeExtrusion ? 0 : 5e-11 * static_cast<double>(lines);
    if (!(miss <= amountReach(size) + rounding))
      fail(Fault::Filament, "feeds " + std::to_string(fed) + " instead of " + std::to_string(in.filament));
    report_.figures.filamentOut += fed;
    report_.figures.extrudedOut += std::max(0.0, fed);
    filamentMoved_ += std::fabs(in.filament);
    filamentRounding_ += rounding;
  }

  // The words of the move other than the ones the tool rewrites, as a segment
  // line must carry them, sorted: their order does not change what they mean.
  // I, J, K and R mean nothing on a straight move: whether they are carried
  // does not matter.
  static void carriedWordsOf(const GcodeLine& line, std::string_view dropped, std::vector<std::string_view>& carried) {
    textsWithout(line, dropped, carried);
    std::sort(carried.begin(), carried.end());
  }

  // Exact mode's feed line: "G1 F" and a number, put back before a line that
  // runs at the modal feed.
  static bool isFeedLine(std::string_view text) {
    return startsWith(text, "G1 F") && text.find(' ', 3) == std::string_view::npos;
  }

  void checkMove(const CartesianLine& in) {
    const PathPiece& path = in.path;
    // Straight moves in the default mode are cut by their length; arcs get
    // more segments where the head would stray from them, and exact mode
    // places its segments by the path.
    const bool countByLength = !path.arc && !options_.exact;
    const double count = options_.exact ? 1 : lengthOf(path) * SEGMENTS_PER_UNIT;
    if (!(count < MOST_SEGMENTS_CHECKED)) {
      fail(Fault::Segments, "move too long to check");
      lost_ = true;
      return;
    }
    const int fewest = std::max(1, static_cast<int>(count * (1 - COUNT_ROUNDING)));
    const int most = std::max(1, static_cast<int>(count * (1 + COUNT_ROUNDING)));
    // Under G91 a Z word is a step: the first segment alone takes it.
    // Exact mode writes each segment's own Z and feed.
    carriedWordsOf(cart_.line, options_.exact ? "XYEIJKRFZ" : "XYEIJKR", carriedFirst_);
    // Under G91 another axis's word is a step, taken on the first line only.
    const bool steps = cart_.firmware.relativeMoves;
    carriedWordsOf(cart_.line,
                   options_.exact ? (steps ? "XYEIJKRFZABCUVW" : "XYEIJKRFZ") : steps ? "XYEIJKRZABCUVW" : "XYEIJKR",
                   carriedRest_);
    (path.arc ? report_.figures.arcs : report_.figures.straightMoves)++;

    walk_ = Walk();
    walk_.path = path;
    walk_.reach = reachOf(path);
    walk_.targetReach = walk_.reach;
    // Exact mode takes a point this near the centre for the centre itself,
    // where no angle is worth turning the bed to.
    const double atCentre = options_.exact ? options_.tolerance * EXACT_CENTRE_SHARE : 0;
    walk_.centreReach = walk_.reach + atCentre;
    if (distanceBetween(path.to, {0, 0}) <= atCentre) walk_.targetReach += atCentre;
    walk_.allAtCentre = options_.exact && farthestFromCentre(path) <= atCentre;
    walk_.closes = path.arc && path.from.x == path.to.x && path.from.y == path.to.y;
    walk_.backReach = parameterReach(path, walk_.reach);
    walk_.command = path.arc ? std::string_view("G1") : cart_.line.command;
    walk_.last = path.from;
    fed_.clear();
    chords_.clear();
    if (cart_.firmware.feed > 0)
      report_.figures.motion.cartesianMinutes += machine::durationOf(in.run, cart_.firmware.feed, 100) / SECONDS_PER_MINUTE;
    walk_.zBefore = polar_.firmware.position[Z];
    walk_.zMove = in.zChange;
    const double extruderBefore = polar_.firmware.position[E];
    int written = 0;
    while (countByLength ? written < most : !endsHere(written, fewest)) {
      // Of two counts, the smaller when its last point is the target rather
      // than a segment short of it.
      if (countByLength && written == fewest && distanceBetween(walk_.last, path.to) < lengthOf(path) / (2.0 * most))
        break;
      if (written >= MOST_SEGMENTS_CHECKED) {
        fail(Fault::Segments, "move of too many segments to check");
        lost_ = true;
        return;
      }
      std::string_view text;
      if (!take(text)) return outputEnds();
      if (takeOverride(text) || takeRebase(text)) continue;
      const PolarLine p = readPolarLine(polar_, text);
      if (!p.moves) {
        fail(Fault::Segments, (p.unfollowed ? "a move the polar printer cannot run as meant: "
                                            : "line among the segments: ") + shown(text));
        lost_ = true;
        return;
      }
      checkSegment(p, ++written, text);
    }
    if (written < fewest) fail(Fault::Segments, "fewer segments than the move's length calls for");
    if (!options_.exact) checkSegmentLengths(path);
    const double miss = distanceBetween(walk_.last, path.to);
    report_.figures.largestTargetMiss = std::max(report_.figures.largestTargetMiss, miss);
    if (!(miss <= walk_.targetReach)) fail(Fault::OffTarget, "the last segment ends " + std::to_string(miss) + " from the target");
    checkRebaseAfterMove();
    double fed = 0;
    for (double amount : fed_) fed += amount;
    checkFilament(in, fed, extruderBefore, fed_.size());
    checkShares(in);
    if (!(std::fabs(walk_.zChange - in.zChange) <= amountReach(cart_.firmware.position[Z])))
      fail(Fault::OtherAxes, "Z moves " + std::to_string(walk_.zChange) + " instead of " + std::to_string(in.zChange));
  }

  // Where the count is not fixed: the move ends once the points have come
  // to its target, or, short of it, where the next line is no segment.
  bool endsHere(int written, int fewest) const {
    const bool atTarget = distanceBetween(walk_.last, walk_.path.to) <= walk_.targetReach;
    // A turn in place leads into a segment of the move; it never ends one.
    if (written >= fewest && !walk_.turnedInPlace &&
        (walk_.t >= 1 - walk_.backReach || walk_.allAtCentre || walk_.closes) && atTarget && !stepsOntoTarget())
      return true;
    std::string_view text;
    const bool more = peek(text);
    const bool segment =
        more && startsWith(text, walk_.command) && startsWith(text.substr(walk_.command.size()), " X");
    // A whole circle's start is its end too: at it, the end of the output or
    // the next line that is no segment ends the move, an override or a
    // re-base included.
    if (written >= fewest && atTarget && !segment) return true;
    if (!more) return false;
    return written > 0 && !segment && !startsWith(text, "M22") && !startsWith(text, "G92 Y") && !isAccelerationLine(text);
  }

  // Whether the next line is a segment that ends nearer the target, within
  // its reach, or rises where the head is: the last step of a move whose
  // reach is wide (a huge arc's, one ending in exact mode's centre zone).
  bool stepsOntoTarget() const {
    std::string_view text;
    if (!peek(text) || !startsWith(text, walk_.command) || !startsWith(text.substr(walk_.command.size()), " X"))
      return false;
    // An end inside the centre zone is written at the centre itself: from
    // there, the next segment is the next move's, however near this target
    // it ends.
    if (walk_.targetReach > walk_.reach && polar_.firmware.position[X] <= walk_.reach) return false;
    PolarMachine ahead = polar_;
    const PolarLine p = readPolarLine(ahead, text);
    const double now = distanceBetween(walk_.last, walk_.path.to), next = distanceBetween(p.point, walk_.path.to);
    // Rising in place only while this move's own rise is not done.
    const double zEnd = walk_.zBefore + walk_.zMove;
    const bool risesToGo = !(std::fabs(polar_.firmware.position[Z] - zEnd) <= 1e-6 * std::max(1.0, std::fabs(zEnd)));
    // Never the next move's turn in place at the centre, nor a line that
    // carries other words than this move's.
    const bool turns = p.run.from[X] <= walk_.reach && p.radius <= walk_.reach && std::fabs(p.angleStep) > TURN_ROUNDING;
    std::vector<std::string_view> words;
    for (const Word& word : ahead.line.words)
      if (!letterIn(word, options_.exact ? "XYEIJKRFZ" : "XYEIJKR")) words.push_back(word.text);
    std::sort(words.begin(), words.end());
    return p.moves && !turns && words == carriedRest_ && next <= walk_.targetReach &&
           (next < now || (next == now && p.zChange != 0 && risesToGo));
  }

  // Whether a whole circle from the centre was written as its one point
  // there: every point of it within the tolerance of the head standing
  // still, and the next line no point of the circle off the centre.
  bool wholeAtCentre() const {
    const double tolerance = options_.exact ? options_.tolerance : ARC_TOLERANCE;
    if (!(farthestFromCentre(walk_.path) <= tolerance)) return false;
    std::string_view text;
    if (!peek(text) || !startsWith(text, walk_.command) || !startsWith(text.substr(walk_.command.size()), " X"))
      return true;
    PolarMachine ahead = polar_;
    const PolarLine next = readPolarLine(ahead, text);
    return !(next.moves && next.radius > walk_.reach &&
             nearestOnPiece(walk_.path, next.point, walk_.reach, 0).distance <= walk_.reach);
  }

  // Each segment is at most two thirds of a unit long, since the count
  // truncates three times the length; on an arc, longer by at most its change
  // of radius, which the tool holds to the rounding of the arc's words.
  void checkSegmentLengths(const PathPiece& path) {
    const double radial = path.arc ? std::fabs(path.shape.endRadius - path.shape.startRadius) : 0;
    const double longest = 2.0 / 3 + radial + walk_.reach;
    for (std::size_t k = 0; k < chords_.size(); ++k)
      if (!(chords_[k] <= longest))
        fail(Fault::Segments, "segment " + std::to_string(k + 1) + " is " + std::to_string(chords_[k]) +
                                  " long, over two thirds of a unit");
  }

  // One segment line of the move being walked: where it puts the head, how
  // far the bed turns, the overrides and feed in force, the words it carries.
  void checkSegment(const PolarLine& p, int written, std::string_view text) {
    ++report_.figures.segments;
    if (!p.finite) fail(Fault::NotFinite, "segment with a number that is not finite: " + shown(text));
    if (polar_.line.command != walk_.command) fail(Fault::CarriedWords, "segment written as " + shown(text));
    checkCarriedWords(written == 1 ? carriedFirst_ : carriedRest_, text);
    const double tBefore = walk_.t;

    // A point written at the centre stands for the path's points near it.
    const double reach = p.radius <= walk_.reach ? walk_.centreReach : walk_.reach;
    const Nearest nearest = nearestOnPiece(walk_.path, p.point, reach, walk_.t - walk_.backReach);
    report_.figures.largestDistance = std::max(report_.figures.largestDistance, nearest.distance);
    if (!(nearest.distance <= reach)) {
      fail(Fault::OffPath, "segment " + std::to_string(written) + " lies " + std::to_string(nearest.distance) +
                               " from the path: " + shown(text));
    } else if (nearest.t < walk_.t - walk_.backReach) {
      fail(Fault::Backwards, "segment " + std::to_string(written) + " goes back along the path: " + shown(text));
    } else {
      walk_.t = std::max(walk_.t, nearest.t);
    }
    const double tOnPath = walk_.t;  // before a point standing for the end takes it there
    // Back at a whole circle's start, other than by a turn in place, the
    // head has come round to its end.
    // (A whole circle's first line that stays at its start, at the centre,
    // turns the bed by nothing: it leads into the circle as a turn does,
    // unless it is the whole circle, held within the tolerance there. So may
    // the default mode's one point for such a circle turn the bed to it.)
    const bool atCentreBoth = p.run.from[X] <= walk_.reach && p.radius <= walk_.reach;
    const bool turns = std::fabs(p.angleStep) > TURN_ROUNDING;
    const bool firstOfCircle = walk_.closes && written == 1;
    const bool turnsInPlace =
        atCentreBoth && (options_.exact ? turns || (firstOfCircle && !walk_.allAtCentre && !wholeAtCentre())
                                        : turns && !(firstOfCircle && wholeAtCentre()));
    if (walk_.closes && !turnsInPlace && distanceBetween(p.point, walk_.path.to) <= walk_.targetReach) walk_.t = 1;
    // So has a point at the centre that stands for an end inside the centre
    // zone (the target's reach is widened only for such an end).
    const bool endsAtCentre = p.radius <= walk_.reach && walk_.targetReach > walk_.reach &&
                              distanceBetween(p.point, walk_.path.to) <= walk_.targetReach;
    if (endsAtCentre && !turnsInPlace) walk_.t = 1;

    if (!(std::fabs(p.angleStep) <= HALF_TURN + 1e-6))
      fail(Fault::AngleStep, "the bed turns " + std::to_string(p.angleStep) + " degrees: " + shown(text));
    if (!(polar_.angle() >= -1e-6)) fail(Fault::NegativeAngle, "angle below 0: " + shown(text));
    if (options_.exact) {
      if (speed_ != fileSpeed_ || flow_ != fileFlow_) fail(Fault::Override, "an override in exact mode: " + shown(text));
      // A move that stays in place in XY, or inside the centre zone, rises in
      // its one segment. (An arc that sweeps nothing is as long as its chord.)
      const double extent = std::max(lengthOf(walk_.path), distanceBetween(walk_.path.from, walk_.path.to));
      // A segment that ends where the move does (at the centre, for an end
      // inside the centre zone) has risen all the way.
      const bool atEnd = !turnsInPlace && distanceBetween(p.point, walk_.path.to) <= walk_.targetReach;
      const double done =
          extent <= walk_.reach || walk_.allAtCentre || atEnd ? 1 : std::clamp(walk_.t, 0.0, 1.0);
      const double zShare = walk_.zBefore + walk_.zMove * done;
      // At the centre for an end inside the zone, the head may also have
      // risen only as far as the path has come, the rest in place after.
      const double zAlong = walk_.zBefore + walk_.zMove * std::clamp(tOnPath, 0.0, 1.0);
      const double z = polar_.firmware.position[Z];
      // The share of the path found by the nearest point is itself rounded:
      // a long rise magnifies it.
      const double slack = 1e-6 * std::max(1.0, std::fabs(zShare)) + 1e-9 * std::fabs(walk_.zMove);
      if (!(std::fabs(z - zShare) <= slack) && !(atEnd && std::fabs(z - zAlong) <= slack))
        fail(Fault::OtherAxes, "Z " + std::to_string(z) + " where the path has come to " + std::to_string(zShare) +
                                   ": " + shown(text));
    } else {
      if (!inBand(speed_, p.radius, speedPercentForRadius, fileSpeed_) ||
          !inBand(flow_, p.radius, flowPercentForRadius, fileFlow_))
        fail(Fault::Override, "speed " + std::to_string(speed_) + " and flow " + std::to_string(flow_) +
                                  " at radius " + std::to_string(p.radius) + ": " + shown(text));
      if (polar_.firmware.feed != cart_.firmware.feed)
        fail(Fault::OtherAxes, "feed " + std::to_string(polar_.firmware.feed) + " on a segment: " + shown(text));
    }
    measureSwing(p);
    checkHeadPath(p, written, text, tBefore);
    fed_.push_back(p.filament);
    // Exact mode cuts an arc into unequal pieces, whose chords are not in
    // proportion to their shares of it: those go by how far along the arc
    // each comes, as the default mode's equal pieces do.
    // A turn in place at the centre moves the head not at all.
    walk_.turnedInPlace = turnsInPlace;
    chords_.push_back(walk_.turnedInPlace                     ? 0
                      : options_.exact && walk_.path.arc ? walk_.t - tBefore
                                                         : distanceBetween(walk_.last, p.point));
    report_.figures.fedWithFlow += p.filament * polar_.firmware.flowFactor / 100;
    walk_.zChange += p.zChange;
    walk_.last = p.point;
  }

  void measureSwing(const PolarLine& p) {
    const Point halfway = machine::headPointAt(p.run, Kinematics::Polar, 0.5);
    const double swing = nearestOnPiece(walk_.path, halfway, walk_.reach, 0).distance;
    report_.figures.largestSwing = std::max(report_.figures.largestSwing, swing);
  }

  // How near `head` comes to the path between the places t0 and t1 of it
  // (and a little either side), searched finely: the nearest place on a
  // spiralling arc is not always one nearestOnPiece looks at.
  double nearestBetween(Point head, double t0, double t1) const {
    constexpr int STEPS = 256;
    const double from = std::max(0.0, t0 - (t1 - t0)), to = std::min(1.0, t1 + (t1 - t0));
    double nearest = INFINITY, at = from;
    for (int k = 0; k <= STEPS; ++k) {
      const double t = from + (to - from) * k / STEPS;
      const double d = distanceBetween(head, pointAt(walk_.path, t));
      if (d < nearest) nearest = d, at = t;
    }
    // Then halving the step about the best.
    for (double step = (to - from) / STEPS; step > 1e-12; step /= 2) {
      for (const double t : {at - step, at + step}) {
        const double d = distanceBetween(head, pointAt(walk_.path, std::clamp(t, 0.0, 1.0)));
        if (d < nearest) nearest = d, at = std::clamp(t, 0.0, 1.0);
      }
    }
    return nearest;
  }

  // The head's path between two written points, sampled: radius and angle
  // move linearly, and the speed along it is the feed in mixed units
  // (millimetres and degrees) turned into the head's.
  void checkHeadPath(const PolarLine& p, int written, std::string_view text, double tBefore) {
    const double tolerance = options_.exact ? options_.tolerance : ARC_TOLERANCE;
    const machine::Motion& segment = p.run;
    double bow = 0;
    for (int k = 1; k < SAMPLES; ++k) {
      const Point head = machine::headPointAt(segment, Kinematics::Polar, static_cast<double>(k) / SAMPLES);
      double distance = nearestOnPiece(walk_.path, head, walk_.reach, 0).distance;
      if (distance > tolerance) distance = std::min(distance, nearestBetween(head, tBefore, walk_.t));
      bow = std::max(bow, distance);
    }
    report_.figures.largestBow = std::max(report_.figures.largestBow, bow);
    // The default mode's straight segments bow as they may: measured only.
    if ((options_.exact || walk_.path.arc) && !(bow <= tolerance + walk_.reach))
      fail(Fault::OffPath, "segment " + std::to_string(written) + " bows " + std::to_string(bow) +
                               " off the path: " + shown(text));
    const double firmware = machine::firmwareLength(segment);
    auto headRate = [&](double t) { return machine::headRateAt(segment, Kinematics::Polar, t); };
    measureMotion(p, firmware, machine::physicalLength(segment, Kinematics::Polar, 2));
    const double feed = polar_.firmware.feed, slicerFeed = cart_.firmware.feed;
    // A turn in place moves the head not at all: the bed alone turns. A
    // segment of no length but the rounding of relative steps has no speed.
    const double r0 = segment.from[X], a0 = segment.from[Y];
    if (!options_.exact || !(firmware > amountReach(std::max(r0, std::fabs(a0)))) ||
        headRate(p.radius > r0 ? 1 : 0) < 1e-9 * firmware || !(slicerFeed > 0))
      return;
    // The head's length per unit of the firmware's, at the feed over the
    // slicer's: both machines run the file's own M220 alike.
    // The turntable's limit: no faster, and a segment at it may run the head
    // below the slicer's speed.
    const double turnRate = std::fabs(segment.to[Y] - segment.from[Y]) / machine::durationOf(segment);
    if (!std::isnan(options_.maxTurnRate) && !(turnRate <= options_.maxTurnRate * (1 + 1e-9)))
      fail(Fault::TurnRate, "segment " + std::to_string(written) + " turns the bed at " + std::to_string(turnRate) +
                                " degrees/s: " + shown(text));
    const bool atTurnLimit = !std::isnan(options_.maxTurnRate) && turnRate >= TURN_LIMIT_SHARE * options_.maxTurnRate;
    for (int k = 0; k <= SAMPLES; ++k) {
      const double ratio = feed * headRate(static_cast<double>(k) / SAMPLES) / firmware / slicerFeed;
      if (atTurnLimit && ratio < 1) continue;
      report_.figures.slowest = std::min(report_.figures.slowest, ratio);
      report_.figures.fastest = std::max(report_.figures.fastest, ratio);
      if (!(std::fabs(ratio - 1) <= SPEED_MISS + FEED_TEXT_STEP / 2 / feed)) {
        fail(Fault::OtherAxes, "segment " + std::to_string(written) + " runs the head at " +
                                   std::to_string(ratio) + " times the slicer's speed: " + shown(text));
        return;
      }
    }
  }

  // One segment's time on the polar printer (`firmware` its length there,
  // `head` the head's), and its speed and acceleration factors for the head.
  void measureMotion(const PolarLine& p, double firmware, double head) {
    report_.figures.demand.add(p.run, machine::accelerationInForce(polar_.firmware, NAN),
                               machine::accelerationInForce(cart_.firmware, options_.acceleration), p.filament > 0);
    MotionFigures& m = report_.figures.motion;
    const double seconds = machine::durationOf(p.run);
    const bool runs = !std::isinf(seconds);  // not at no feed
    if (runs) m.polarMinutes += seconds / SECONDS_PER_MINUTE;
    if (runs && firmware > 0 && p.angleStep != 0) {
      const double degreesPerSecond = std::fabs(p.angleStep) / seconds;
      m.fastestTurn = std::max(m.fastestTurn, degreesPerSecond);
      m.turnRate.add(degreesPerSecond / 100, seconds / SECONDS_PER_MINUTE);
    }
    if (!(firmware > 0) || !(head > 0)) return;
    const double slicerFeed = cart_.firmware.feed;
    if (runs && p.filament > 0 && slicerFeed > 0) m.speed.add(head / seconds * SECONDS_PER_MINUTE / slicerFeed, head);
    const double factor = head / firmware;
    m.acceleration.add(factor, head);
    if (!(std::fabs(factor - m.keptAcceleration) <= 0.05 * m.keptAcceleration)) {
      ++m.accelerationChanges;
      m.keptAcceleration = factor;
    }
  }

  // A line both machines run alike (E or Z alone) takes the same time on each.
  void measureOtherLine(const CartesianLine& in) {
    const double feed = cart_.firmware.feed;
    const double length = machine::firmwareLength(in.run);
    if (!(feed > 0) || length == 0) return;
    report_.figures.motion.cartesianMinutes += machine::durationOf(length, feed, 100) / SECONDS_PER_MINUTE;
    report_.figures.motion.polarMinutes +=
        machine::durationOf(length, feed, polar_.firmware.speedFactor) / SECONDS_PER_MINUTE;
  }

  void checkCarriedWords(const std::vector<std::string_view>& carried, std::string_view text) {
    written_.clear();
    int extruderWords = 0;
    for (const Word& word : polar_.line.words) {
      if (letterIn(word, "E")) ++extruderWords;
      if (!letterIn(word, options_.exact ? "XYEIJKRFZ" : "XYEIJKR")) written_.push_back(word.text);
    }
    std::sort(written_.begin(), written_.end());
    if (written_ != carried || !sameComment(polar_.line, cart_.line, expected_, comment_) || extruderWords > 1)
      fail(Fault::CarriedWords, "segment does not carry the move's other words as they were: " + shown(text));
  }

  void checkRebaseAfterMove() {
    const double angle = polar_.angle();
    if (!(angle > REBASE_ABOVE - 1e-6)) return;
    std::string_view text;
    const bool due = angle > REBASE_ABOVE + 1e-6;
    if (peek(text) && startsWith(text, "G92 Y")) {
      take(text);
      takeRebase(text);
      if (!(polar_.angle() >= 0 && polar_.angle() < 360))
        fail(Fault::Rebase, "re-base outside one turn: " + shown(text));
    } else if (due) {
      fail(Fault::Rebase, "no re-base after the angle passed " + std::to_string(angle));
    }
  }

  // A line's filament shared along its path: each segment feeds in proportion
  // to its length. Retractions go whole on the first segment instead.
  void checkShares(const CartesianLine& in) {
    if (!(in.filament > 0) || fed_.size() < 2 || (extruderInDoubt_ && !in.relativeExtrusion)) return;
    if (!in.relativeExtrusion && in.extruderTarget < 0) return;  // an absolute retraction target
    const double spread = speedSpread(in.path);
    if (!std::isfinite(spread)) return;
    double length = 0;
    for (double chord : chords_) length += chord;
    const double equalShare = in.filament / static_cast<double>(fed_.size());
    const double reach = amountReach(std::max(std::fabs(in.extruderTarget), in.filament));
    // The lengths come from the written points, whose ten decimals blur them.
    const double pointBlur = 1e-9 * std::max(1.0, sizeOf(in.path) / 1000);
    for (std::size_t k = 0; k < fed_.size(); ++k) {
      const double share = length > 0 ? in.filament * chords_[k] / length : equalShare;
      const double miss = std::fabs(fed_[k] - share);
      const double blur = chords_[k] > 0 ? share * 4 * pointBlur / chords_[k] : 0;
      const double allowed = reach + (share + equalShare) * spread + blur;
      report_.figures.largestShareMiss = std::max(report_.figures.largestShareMiss, miss);
      if (!(miss <= allowed)) {
        fail(Fault::FilamentShare, "segment " + std::to_string(k + 1) + " feeds " + std::to_string(fed_[k]) +
                                       " of its share " + std::to_string(share));
        return;
      }
    }
  }

  // Where the tool's running extruder position may differ from the machine's,
  // a move's first segments make up the difference: the shares along such a
  // move under absolute E say nothing. The tool takes the target of every
  // absolute E word of a move command and the value of a G92's E word, as
  // the firmware does, and may not follow relative amounts.
  void followExtruderDoubt(const CartesianLine& in) {
    const bool renamesE = cart_.line.is('G', 92) && cart_.line.has('E');
    if (in.extrudes) {
      extruderInDoubt_ = in.relativeExtrusion;
    } else if (renamesE) {
      extruderInDoubt_ = false;
    }
  }

  const CheckOptions& options_;
  CheckReport& report_;
  std::vector<std::string_view> out_;
  std::size_t next_ = 0;
  bool lost_ = false;
  std::size_t lineNumber_ = 0;
  std::string_view lineText_;
  CartesianMachine cart_;
  PolarMachine polar_;
  double speed_ = 100, flow_ = 100;  // the factors the printer holds, as the tool last wrote them
  double fileSpeed_ = 100, fileFlow_ = 100;  // the file's own M220 and M221, passed on
  bool extruderInDoubt_ = false;
  bool homedElsewhere_ = false;  // a G28 left the two heads apart
  double filamentMoved_ = 0;  // the input's amounts, forwards and back
  double filamentRounding_ = 0;  // what the amounts' ten decimals may add up to
  // The move being walked, segment by segment.
  struct Walk {
    PathPiece path;
    double reach = 0;           // how far from the path a point may lie
    double targetReach = 0;     // how far from the target the last may lie
    double centreReach = 0;     // how far from the path a point at the centre may lie
    bool allAtCentre = false;   // exact mode writes the whole of it at the centre
    bool closes = false;        // a whole circle: its start is its end too
    bool turnedInPlace = false;  // the last segment turned the bed at the centre, the head still
    std::string_view command;   // of its segment lines
    double backReach = 0;       // how far back along it a point may seem to lie
    double t = 0;               // how far along it the points have come
    Point last;                 // the last point written
    double zChange = 0;
    double zBefore = 0, zMove = 0;  // Z before the move, and the move's rise
  } walk_;
  std::vector<double> fed_, chords_;  // each segment's filament and length
  std::vector<std::string_view> expected_, carriedFirst_, carriedRest_, written_, comment_;
};

}  // namespace

CheckReport checkConversion(std::string_view input, std::string_view output, const CheckOptions& options) {
  CheckReport report;
  Checker checker(output, options, report);
  checker.checkHeader();
  if (const char* fault = textFaultOf(input)) {
    report.failures.push_back({Fault::Refusal, 0, std::string("converted a file that is not text: ") + fault});
    ++report.failureCount;
    return report;
  }
  // Firmware skips a byte-order mark; storage may pad a file with NULs.
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  while (!input.empty() && input.back() == '\0') input.remove_suffix(1);
  std::vector<std::string_view> lines;
  splitLines(input, lines);
  for (std::size_t i = 0; i < lines.size() && !checker.lost(); ++i) checker.checkLine(i + 1, machine::trimBlanks(lines[i]));
  if (!checker.lost()) checker.checkEnd();
  return report;
}

std::string describeFailures(const CheckReport& report) {
  std::string text;
  for (const Failure& failure : report.failures) text += failure.message + "\n";
  if (report.failureCount > report.failures.size())
    text += "... and " + std::to_string(report.failureCount - report.failures.size()) + " more\n";
  return text;
}

}  // namespace physical
