#include "tests/slicer/polar_path_check.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Ten written decimals of radius and angle put a point within about 1e-9
// of where it was meant to be, at the radii of a print.
constexpr double TOLERANCE = 1e-6;
constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180;

struct Point {
  double x, y;
};

double distance(Point a, Point b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

struct Move {  // a straight XY move of the original
  Point from, to;
  int line;
};

struct Spot {  // a point the polar machine is sent to
  Point at;
  double radius, angle;
  int line;
};

// The line's words, its comment cut off, split at spaces and tabs.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text.substr(0, text.find(';')) + " ") {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

bool isStraightMove(const std::string& command) {
  return command == "G0" || command == "G1" || command == "G00" || command == "G01";
}

// Sets `value` from the line's word for `axis`, when it has one.
bool readAxis(const std::vector<std::string>& words, char axis, double& value) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i][0] == axis) {
      value = std::strtod(words[i].c_str() + 1, nullptr);
      return true;
    }
  }
  return false;
}

// Commands after which neither reading below would know where the head is.
bool isBeyondThisCheck(const std::vector<std::string>& words) {
  const std::string& c = words[0];
  double ignored;
  return c == "G2" || c == "G3" || c == "G02" || c == "G03" || c == "G91" ||
         (c == "G92" &&
          (words.size() == 1 || readAxis(words, 'X', ignored) || readAxis(words, 'Y', ignored)));
}

std::string beyondThisCheck(const char* file, int line, const std::string& text) {
  return std::string(file) + " line " + std::to_string(line) +
         " is beyond this check (arcs, relative XY or an XY reset): " + text;
}

std::string readMoves(const std::string& original, std::vector<Move>& moves) {
  Point at = {0, 0};
  std::istringstream in(original);
  int line = 0;
  for (std::string text; std::getline(in, text);) {
    ++line;
    const std::vector<std::string> words = wordsOf(text);
    if (words.empty()) continue;
    if (isBeyondThisCheck(words)) return beyondThisCheck("original", line, text);
    if (!isStraightMove(words[0])) continue;
    Point to = at;
    const bool x = readAxis(words, 'X', to.x), y = readAxis(words, 'Y', to.y);
    if (!x && !y) continue;
    moves.push_back({at, to, line});
    at = to;
  }
  return "";
}

std::string readSpots(const std::string& converted, std::vector<Spot>& spots) {
  double radius = 0, angle = 0;
  std::istringstream in(converted);
  int line = 0;
  for (std::string text; std::getline(in, text);) {
    ++line;
    const std::vector<std::string> words = wordsOf(text);
    if (words.empty()) continue;
    if (words[0] == "G92" && words.size() > 1) {
      // Re-basing the angle tells the machine where it is; it does not move.
      readAxis(words, 'X', radius);
      readAxis(words, 'Y', angle);
      continue;
    }
    if (isBeyondThisCheck(words)) return beyondThisCheck("converted", line, text);
    if (!isStraightMove(words[0])) continue;
    const bool x = readAxis(words, 'X', radius), y = readAxis(words, 'Y', angle);
    if (!x && !y) continue;
    const double a = angle * RADIANS_PER_DEGREE;
    spots.push_back({{radius * std::cos(a), radius * std::sin(a)}, radius, angle, line});
  }
  return "";
}

// How far along `move` (0 to 1) the point nearest `p` lies, and how far `p` is from it.
double along(Point p, const Move& move, double& off) {
  const double dx = move.to.x - move.from.x, dy = move.to.y - move.from.y;
  double t = ((p.x - move.from.x) * dx + (p.y - move.from.y) * dy) / (dx * dx + dy * dy);
  t = std::fmax(0, std::fmin(1, t));
  off = distance(p, {move.from.x + t * dx, move.from.y + t * dy});
  return t;
}

std::string describe(const Spot& s) {
  std::ostringstream text;
  text.precision(10);
  text << "converted line " << s.line << " (radius " << s.radius << ", angle " << s.angle << ": x "
       << s.at.x << ", y " << s.at.y << ")";
  return text.str();
}

std::string describe(const Move& m) {
  std::ostringstream text;
  text.precision(10);
  text << "the move of original line " << m.line << " from (" << m.from.x << ", " << m.from.y
       << ") to (" << m.to.x << ", " << m.to.y << ")";
  return text.str();
}

// Walks the points along the moves: each move's points lie on it, go
// forward along it, and the last of them is its end.
std::string follow(const std::vector<Move>& moves, const std::vector<Spot>& spots) {
  std::size_t next = 0;
  for (const Move& move : moves) {
    const double length = distance(move.from, move.to);
    if (length <= TOLERANCE) {
      // Staying put needs no point; one at the spot is harmless.
      if (next < spots.size() && distance(spots[next].at, move.to) <= TOLERANCE) ++next;
      continue;
    }
    for (double reached = 0;;) {
      if (next == spots.size())
        return "the converted file ends before " + describe(move) + " is done";
      const Spot& spot = spots[next++];
      double off;
      const double t = along(spot.at, move, off);
      if (off > TOLERANCE)
        return describe(spot) + " is off " + describe(move) + " by " + std::to_string(off);
      if ((reached - t) * length > TOLERANCE)
        return describe(spot) + " goes back along " + describe(move);
      reached = t;
      if (distance(spot.at, move.to) <= TOLERANCE) break;
    }
  }
  if (next < spots.size()) return describe(spots[next]) + " is past the original's last move";
  return "";
}

}  // namespace

PolarPathCheck checkPolarPath(const std::string& original, const std::string& converted) {
  std::vector<Move> moves;
  std::vector<Spot> spots;
  PolarPathCheck check;
  check.problem = readMoves(original, moves);
  if (check.problem.empty()) check.problem = readSpots(converted, spots);
  if (check.problem.empty()) check.problem = follow(moves, spots);
  check.moves = moves.size();
  check.points = spots.size();
  return check;
}
