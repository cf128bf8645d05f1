// Real slicer files, converted by the tool as a user would run it: each must
// convert, keep a byte-identical backup, and its written radius/angle pairs
// must land back on the original moves, with the overrides the radius bands
// call for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "converter/centre_compensation.h"
#include "converter/arc.h"
#include "converter/move_kind.h"
#include "converter/move_words.h"
#include "converter/number_text.h"
#include "tests/run_orvane.h"
#include "words/words.h"

namespace {

struct Move {
  Point from, to;
};

// Arcs and relative modes are checked by the physical tests.
bool usesOnlyAbsoluteStraightMoves(const std::string& original) {
  std::istringstream in(original);
  for (std::string raw; std::getline(in, raw);) {
    std::string_view line = trimView(raw);
    if (line.empty() || line.front() == ';') continue;
    switch (commandOf(line)) {
      case LineCommand::ClockwiseArc:
      case LineCommand::CounterClockwiseArc:
      case LineCommand::RelativePositions:
      case LineCommand::RelativeExtruder: return false;
      default: break;
    }
  }
  return true;
}

// The XY moves of the original, in order, each from the last target.
std::vector<Move> xyMovesOf(const std::string& original) {
  std::vector<Move> moves;
  Point last = {0, 0};
  std::vector<std::string_view> words;
  std::ostringstream ignored;
  std::istringstream in(original);
  for (std::string raw; std::getline(in, raw);) {
    std::string_view line = trimView(raw);
    if (line.empty() || line.front() == ';' || moveKindOf(line) != MoveKind::Straight) continue;
    MoveWords move;
    readMoveWords(line, false, false, ignored, words, move);
    Point to = {move.hasX ? move.x : last.x, move.hasY ? move.y : last.y};
    moves.push_back({last, to});
    last = to;
  }
  return moves;
}

double distanceToMove(Point p, const Move& m) {
  double dx = m.to.x - m.from.x, dy = m.to.y - m.from.y;
  double length2 = dx * dx + dy * dy;
  double t = length2 == 0 ? 0 : ((p.x - m.from.x) * dx + (p.y - m.from.y) * dy) / length2;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(p.x - (m.from.x + t * dx), p.y - (m.from.y + t * dy));
}

bool hasTenDecimals(std::string_view word) {
  std::size_t dot = word.find('.');
  return dot != std::string_view::npos && word.size() - dot - 1 == 10;
}

struct Segment {
  double radius, angle;
  int speed, flow;  // the overrides in force when it was written
};

std::vector<Segment> segmentsOf(const std::string& converted) {
  std::vector<Segment> segments;
  int speed = 100, flow = 100;
  std::vector<std::string_view> words;
  std::istringstream in(converted);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("M220 S", 0) == 0) speed = std::atoi(line.c_str() + 6);
    if (line.rfind("M221 S", 0) == 0) flow = std::atoi(line.c_str() + 6);
    if (!(line.rfind("G0 ", 0) == 0 || line.rfind("G1 ", 0) == 0) || line.back() != ' ') continue;
    words.clear();
    splitViews(line, ' ', words);
    if (words.size() > 2 && beginsWith(words[1], 'X') && beginsWith(words[2], 'Y') &&
        hasTenDecimals(words[1]) && hasTenDecimals(words[2]))
      segments.push_back({wordValue(words[1]), wordValue(words[2]), speed, flow});
  }
  return segments;
}

// The band of a radius printed with ten decimals: the true radius may lie on
// either side of a band edge.
bool inBand(int percent, double radius, int (*band)(double)) {
  return percent == band(radius) || percent == band(radius - 1e-9) || percent == band(radius + 1e-9);
}

}  // namespace

TEST(Corpus, EveryFileConvertsOntoItsOwnMoves) {
  const std::filesystem::path corpus = ORVANE_CORPUS;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() != ".gcode") continue;
    ++files;
    const std::string name = entry.path().filename().string();
    ScratchDir dir;
    const std::string original = readFile(entry.path().string());
    writeFile(dir / name, original);
    RunResult run = runOrvane({name}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << name << "\n" << run.console;
    EXPECT_TRUE(run.console.ends_with("Orvane Conversion completed without errors.\n")) << name;
    std::string backup = name.substr(0, name.size() - 5) + "bak";
    EXPECT_EQ(readFile(dir / backup), original) << name;

    if (!usesOnlyAbsoluteStraightMoves(original)) continue;
    std::vector<Move> moves = xyMovesOf(original);
    std::vector<Segment> segments = segmentsOf(readFile(dir / name));
    std::size_t next = 0;
    for (const Move& move : moves) {
      double dx = move.to.x - move.from.x, dy = move.to.y - move.from.y;
      int n = std::max(1, static_cast<int>(std::fabs(std::sqrt(dx * dx + dy * dy) * 3.0)));
      ASSERT_LE(next + n, segments.size()) << name;
      for (int i = 0; i < n; ++i) {
        const Segment& s = segments[next++];
        const double a = s.angle / 57.29577951308232;
        const Point p = {s.radius * std::cos(a), s.radius * std::sin(a)};
        ASSERT_LT(distanceToMove(p, move), 1e-6) << name << " segment " << next;
        if (i == n - 1) {
          ASSERT_LT(std::hypot(p.x - move.to.x, p.y - move.to.y), 1e-6) << name;
        }
        ASSERT_TRUE(inBand(s.speed, s.radius, speedPercentForRadius)) << name << " segment " << next;
        ASSERT_TRUE(inBand(s.flow, s.radius, flowPercentForRadius)) << name << " segment " << next;
      }
    }
    EXPECT_EQ(next, segments.size()) << name;
  }
  EXPECT_EQ(files, 11);
}
