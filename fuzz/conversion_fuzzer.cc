// libFuzzer target: converts arbitrary bytes in memory and checks what must
// hold of every output, against an independent reading of the input:
// - the five header lines come first;
// - a line that is not an XY move comes out trimmed and unchanged;
// - an XY move comes out as its segment lines, each radius/angle pair
//   mapping back onto the move's line, the last onto its target, every
//   number finite, the override lines agreeing with the radius bands;
// - a written angle never falls more than 180 below the one before it,
//   except right after a re-base line, which holds a value in [0, 360).
// A move the converter refuses (std::range_error) is a valid outcome.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "converter/centre_compensation.h"
#include "converter/conversion_pass.h"
#include "converter/move_kind.h"
#include "converter/move_words.h"
#include "converter/number_text.h"
#include "words/words.h"

namespace {

// Inputs that would write more segment lines than this are not interesting.
constexpr double MAX_SEGMENTS = 1000;

[[noreturn]] void fail(const char* what, std::string_view line) {
  std::fprintf(stderr, "invariant broken: %s: [%.*s]\n", what, static_cast<int>(line.size()), line.data());
  std::abort();
}

void splitLines(std::string_view text, std::vector<std::string_view>& lines) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

struct XYMove {
  double x, y;
  int segments;
  std::size_t ePos;  // the E word's place in the ordered words, 0 for none
};

// The XY move a trimmed input line makes, if it makes one.
bool xyMoveOf(std::string_view line, double fromX, double fromY, XYMove& move) {
  static std::vector<std::string_view> words;
  static std::ostringstream ignored;
  if (line.empty() || line.front() == ';' || moveKindOf(line) != MoveKind::Straight) return false;
  MoveWords read;
  readMoveWords(line, false, false, ignored, words, read);
  ignored.str("");
  move.x = read.hasX ? read.x : fromX;
  move.y = read.hasY ? read.y : fromY;
  move.ePos = read.segment.extruderSlot >= 0 ? 3 + read.segment.extruderSlot : 0;
  double dx = move.x - fromX, dy = move.y - fromY;
  double count = std::fabs(std::sqrt(dx * dx + dy * dy) * 3.0);
  move.segments = count < 1 ? 1 : count < MAX_SEGMENTS ? static_cast<int>(count) : -1;
  return true;
}

double numberAfter(std::string_view word) {
  if (word.size() < 2) return NAN;
  return std::strtod(std::string(word.substr(1)).c_str(), nullptr);
}

bool inBand(int percent, double radius, int (*band)(double)) {
  const double reach = 1e-9 * std::fmax(1, radius);
  return percent == band(radius) || percent == band(radius - reach) || percent == band(radius + reach);
}

struct Checker {
  std::vector<std::string_view> out;
  std::size_t next = 5;
  int speed = 100, flow = 100;
  double lastAngle = 0;

  std::string_view take(std::string_view input) {
    if (next >= out.size()) fail("output ends early", input);
    return out[next++];
  }

  void checkSegment(std::string_view line, double fromX, double fromY, const XYMove& move,
                    bool last) {
    static std::vector<std::string_view> words;
    words.clear();
    splitViews(line, ' ', words);
    if (words.size() < 3 || !beginsWith(words[1], 'X') || !beginsWith(words[2], 'Y'))
      fail("segment line without X and Y", line);
    // The words the converter writes: X, Y and the E word it found in the
    // input (any other word is the input's own, carried over).
    if (move.ePos > 0 && (words.size() <= move.ePos || !std::isfinite(numberAfter(words[move.ePos]))))
      fail("extruder number not finite", line);
    const double radius = numberAfter(words[1]), angle = numberAfter(words[2]);
    if (!std::isfinite(radius) || !std::isfinite(angle) || radius < 0) fail("bad radius or angle", line);
    if (angle < lastAngle - 180 - 1e-6) fail("angle fell by more than half a turn", line);
    lastAngle = angle;
    const double a = angle / 57.29577951308232;
    const double px = radius * std::cos(a), py = radius * std::sin(a);
    const double dx = move.x - fromX, dy = move.y - fromY;
    const double reach = 1e-6 * std::fmax(1, std::fmax(std::fabs(fromX) + std::fabs(fromY),
                                                       std::fabs(move.x) + std::fabs(move.y)));
    const double length2 = dx * dx + dy * dy;
    double t = length2 == 0 ? 0 : ((px - fromX) * dx + (py - fromY) * dy) / length2;
    t = std::fmax(0, std::fmin(1, t));
    if (std::hypot(px - (fromX + t * dx), py - (fromY + t * dy)) > reach) fail("segment off its move", line);
    if (last && std::hypot(px - move.x, py - move.y) > reach) fail("last segment off the target", line);
    if (!inBand(speed, radius, speedPercentForRadius)) fail("speed not the radius band's", line);
    if (!inBand(flow, radius, flowPercentForRadius)) fail("flow not the radius band's", line);
  }

  void checkMove(std::string_view input, double fromX, double fromY, const XYMove& move) {
    for (int done = 0; done < move.segments;) {
      std::string_view line = take(input);
      if (line.rfind("M220 S", 0) == 0) {
        speed = std::atoi(std::string(line.substr(6)).c_str());
      } else if (line.rfind("M221 S", 0) == 0) {
        flow = std::atoi(std::string(line.substr(6)).c_str());
      } else {
        ++done;
        checkSegment(line, fromX, fromY, move, done == move.segments);
      }
    }
    // Past 1000000 the angle is re-based; the written angle is rounded to
    // ten decimals, so right at the limit either may happen.
    const bool due = lastAngle > 1000000 + 1e-6;
    const bool maybe = lastAngle > 1000000 - 1e-6;
    if (due || (maybe && next < out.size() && out[next].rfind("G92 Y", 0) == 0 &&
                std::fabs(numberAfter(out[next].substr(4)) - std::fmod(lastAngle, 360)) < 1e-6)) {
      std::string_view line = take(input);
      if (line.rfind("G92 Y", 0) != 0) fail("no re-base line past 1000000 degrees", line);
      double rebased = numberAfter(line.substr(4));
      if (!(rebased >= 0 && rebased < 360)) fail("re-base outside one turn", line);
      if (std::fabs(rebased - std::fmod(lastAngle, 360)) > 1e-6) fail("re-base is not the angle's", line);
      lastAngle = rebased;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  splitLines(input, lines);
  double x = 0, y = 0, segments = 0;
  for (std::string_view raw : lines) {
    XYMove move;
    if (!xyMoveOf(trimView(raw), x, y, move)) continue;
    if (move.segments < 0 || (segments += move.segments) > MAX_SEGMENTS) return 0;
    if (!std::isfinite(move.x) || !std::isfinite(move.y)) break;  // refused there
    x = move.x;
    y = move.y;
  }

  LineReader reader(readFromMemory(input), 64);  // small blocks: lines cross block edges often
  std::string output;
  OutputBuffer out([&](std::string_view bytes) { output.append(bytes); }, 256);
  MachineState state;
  std::ostringstream console;
  try {
    convertLines(reader, out, state, console, 0);
  } catch (const std::range_error&) {
    return 0;
  }

  Checker check;
  splitLines(output, check.out);
  if (check.out.size() < 5 || check.out[0] != "; Orvane Converter 1.141023a" || check.out[1] != "; " ||
      check.out[2].rfind("; ", 0) != 0 || !check.out[3].empty() || check.out[4] != "; ")
    fail("header", output.substr(0, 100));
  x = y = 0;
  for (std::string_view raw : lines) {
    std::string_view line = trimView(raw);
    if (!line.empty() && line.front() == ';') continue;
    XYMove move;
    if (xyMoveOf(line, x, y, move)) {
      check.checkMove(line, x, y, move);
      x = move.x;
      y = move.y;
    } else if (check.take(line) != line) {
      fail("line not written back as it was", line);
    }
  }
  if (check.next != check.out.size()) fail("output has more lines than the input made", "");
  return 0;
}
