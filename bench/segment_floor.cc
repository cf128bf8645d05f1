// The floor under the conversion's speed: on the segment points of one of the
// benchmark's prints, only the work no converter can avoid. Per move its
// length (a square root), its segment count and steps; per segment the point
// advanced by one step, its radius (a square root), its angle (atan2 and the
// multiply into degrees), the exact "%.10lf" texts of radius, angle and
// extruder position by the converter's own formatter, the line's kept words
// copied round them into an output buffer, and the buffer written to a file.
// Reading and parsing the print happen before the clock starts.
//
//   segment_floor PRINT OUTPUT
//
// Prints the number of segment lines written and the nanoseconds taken.
// It reads the shapes bench/make_print writes (G0/G1 moves, a feed word
// first or last, absolute E, "G92 E0"), not G-code at large.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "format/number_text.h"

using format::NUMBER_TEXT_CAPACITY;
using format::formatFixed10;

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
constexpr double SEGMENTS_PER_UNIT = 3.0;
constexpr std::size_t BLOCK = 1 << 20;

// One XY move as the converter sees it: target, extruder positions, and the
// words carried unchanged into its segment lines ("G1 ", "F6000 ").
struct Move {
  double x, y;
  double startE, e;
  bool hasE;
  std::string command, rest;
};

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    if (end > start) out.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

double valueOf(std::string_view word) { return std::atof(std::string(word.substr(1)).c_str()); }

std::vector<Move> readMoves(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::perror(path);
    std::exit(1);
  }
  std::vector<Move> moves;
  double e = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string_view> w = words(line);
    if (w.size() < 2 || w[0].front() == ';') continue;
    if (w[0] == "G92" && w[1] == "E0") e = 0;
    if (w[0] != "G0" && w[0] != "G1") continue;
    if (w[1].front() == 'F' && w.size() > 2) {  // a leading feed word goes last
      w.push_back(w[1]);
      w.erase(w.begin() + 1);
    }
    if (w[1].front() == 'E') e = valueOf(w[1]);
    if (w.size() < 3 || w[1].front() != 'X' || w[2].front() != 'Y') continue;
    Move m{valueOf(w[1]), valueOf(w[2]), e, e, false, std::string(w[0]) + " ", ""};
    for (std::size_t k = 3; k < w.size(); ++k) {
      if (k <= 4 && w[k].front() == 'E') {
        m.hasE = true;
        m.e = valueOf(w[k]);
      } else {
        m.rest += std::string(w[k]) + " ";
      }
    }
    if (m.hasE) e = m.e;
    moves.push_back(std::move(m));
  }
  return moves;
}

class Output {
 public:
  explicit Output(const char* path)
      : fd_(::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644)), buffer_(BLOCK) {
    if (fd_ < 0) {
      std::perror(path);
      std::exit(1);
    }
  }
  char* reserve(std::size_t bytes) {
    if (BLOCK - used_ < bytes) flush();
    return buffer_.data() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
  void flush() {
    for (std::size_t done = 0; done < used_;) {
      ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
      if (n <= 0) {
        std::perror("write");
        std::exit(1);
      }
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
  }
  void close() {
    flush();
    ::close(fd_);
  }

 private:
  int fd_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

char* copy(char* p, const std::string& text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

char* writeWord(char* p, char letter, double value) {
  *p++ = letter;
  p += formatFixed10(value, p);
  *p++ = ' ';
  return p;
}

std::size_t writeSegments(const std::vector<Move>& moves, Output& out) {
  std::size_t segments = 0;
  double lastX = 0, lastY = 0;
  for (const Move& m : moves) {
    const double dx = m.x - lastX, dy = m.y - lastY;
    const double dist = std::sqrt(dx * dx + dy * dy);
    int n = static_cast<int>(std::fabs(dist * SEGMENTS_PER_UNIT));
    if (n <= 0) n = 1;
    const double stepX = dx / n, stepY = dy / n, stepE = (m.e - m.startE) / n;
    double x = lastX, y = lastY, e = m.startE;
    for (int i = 0; i < n; ++i) {
      x += stepX;
      y += stepY;
      e += stepE;
      const double radius = std::sqrt(x * x + y * y);
      const double angle = std::atan2(y, x) * DEGREES_PER_RADIAN;
      char* p = out.reserve(m.command.size() + m.rest.size() + 3 * (NUMBER_TEXT_CAPACITY + 2) + 1);
      p = copy(p, m.command);
      p = writeWord(p, 'X', radius);
      p = writeWord(p, 'Y', angle);
      if (m.hasE) p = writeWord(p, 'E', e);
      p = copy(p, m.rest);
      *p++ = '\n';
      out.commit(p);
    }
    segments += static_cast<std::size_t>(n);
    lastX = m.x;
    lastY = m.y;
  }
  return segments;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: segment_floor PRINT OUTPUT\n");
    return 2;
  }
  const std::vector<Move> moves = readMoves(argv[1]);
  Output out(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  const std::size_t segments = writeSegments(moves, out);
  out.close();
  const auto end = std::chrono::steady_clock::now();
  std::printf("%zu %lld\n", segments,
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()));
  return 0;
}
