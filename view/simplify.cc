#include "view/simplify.h"

#include "view/path_grid.h"

namespace view {
namespace {
// Bounds the work per point; a long straight run keeps a point this often.
constexpr std::size_t MOST_PENDING = 32;
}

void startLine(Simplifier& s, Point p, std::vector<Point>& out) {
  s.pending.clear();
  s.kept = p;
  s.started = true;
  out.push_back(p);
}

void addPoint(Simplifier& s, Point p, std::vector<Point>& out) {
  if (!s.started) {
    startLine(s, p, out);
    return;
  }
  Segment chord{s.kept, p};
  bool fits = s.pending.size() < MOST_PENDING;
  for (std::size_t i = 0; fits && i < s.pending.size(); ++i)
    fits = distanceToSegment(s.pending[i], chord) <= s.tolerance;
  if (!fits) {
    // The chord to `p` would stray too far: keep the point before it.
    s.kept = s.pending.back();
    out.push_back(s.kept);
    s.pending.clear();
  }
  s.pending.push_back(p);
}

void endLine(Simplifier& s, std::vector<Point>& out) {
  if (s.started && !s.pending.empty()) out.push_back(s.pending.back());
  s.pending.clear();
  s.started = false;
}

}  // namespace view
