#include "view/preview.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "view/gcode_reader.h"
#include "view/head_path.h"
#include "view/layers.h"
#include "view/page_data.h"
#include "view/path_compare.h"
#include "view/path_grid.h"
#include "view/simplify.h"

namespace view {

using converter::LineReader;

namespace {

// A drawn line may leave out bends smaller than this (units); the page
// draws a 300-unit bed at about a fifth of a unit per pixel, and zooms.
constexpr double DRAWING_TOLERANCE = 0.01;
// A layer keeping more points than this draws the rest twice as coarsely,
// and so on, so that no layer makes the page slow.
constexpr std::size_t POINTS_BEFORE_COARSER = 100000;
constexpr std::uint64_t LINES_PER_PROGRESS = 1 << 16;

double distance(Point a, Point b) {
  double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// A layer's drawing: runs of points sharing a style, simplified.
struct Drawing {
  RunStyle style;
  bool open = false;
  Point last;
  Simplifier simplifier;
  std::vector<Point> kept;
  std::size_t keptInLayer = 0;
  std::string bytes;
};

void closeRun(Drawing& d) {
  if (!d.open) return;
  endLine(d.simplifier, d.kept);
  if (d.kept.size() >= 2) encodeRun(d.style, d.kept, d.bytes);
  d.keptInLayer += d.kept.size();
  d.kept.clear();
  d.open = false;
}

void drawPath(Drawing& d, const RunStyle& style, Point start, const std::vector<Point>& points) {
  if (!d.open || !(d.style == style) || distance(d.last, start) > 1e-6) {
    closeRun(d);
    d.style = style;
    d.open = true;
    int coarser = static_cast<int>(std::min<std::size_t>(d.keptInLayer / POINTS_BEFORE_COARSER, 30));
    d.simplifier.tolerance = std::ldexp(DRAWING_TOLERANCE, coarser);
    startLine(d.simplifier, start, d.kept);
  }
  for (Point p : points) addPoint(d.simplifier, p, d.kept);
  if (!points.empty()) d.last = points.back();
}

std::string finishDrawing(Drawing& d) {
  closeRun(d);
  d.keptInLayer = 0;
  std::string bytes = std::move(d.bytes);
  d.bytes.clear();
  return bytes;
}

Point startOf(const Step& step, Kinematics kinematics) {
  return headPoint(kinematics, step.motion.from[X], step.motion.from[Y]);
}

// The original file, read one layer ahead of need.
struct OriginalLayer {
  double z = 0;
  std::vector<Segment> segments;
  std::string drawing;
};

struct OriginalSide {
  explicit OriginalSide(LineReader& lines) : reader(lines) {}
  GcodeReader reader;
  LayerSplit split;
  std::vector<PlacedStep> placed;
  std::size_t next = 0;
  bool ended = false;
  std::optional<OriginalLayer> ahead;
  std::size_t layers = 0;
  std::vector<Point> points;
  Drawing drawing;
};

const PlacedStep* peekPlaced(OriginalSide& s) {
  while (s.next == s.placed.size()) {
    s.placed.clear();
    s.next = 0;
    if (s.ended) return nullptr;
    Step step;
    if (nextStep(s.reader, step)) {
      splitStep(s.split, step, s.placed);
    } else {
      finishSplit(s.split, s.placed);
      s.ended = true;
    }
  }
  return &s.placed[s.next];
}

// Reads the original's next layer; its path only when `trace`.
std::optional<OriginalLayer> readOriginalLayer(OriginalSide& s, bool trace) {
  const PlacedStep* p = peekPlaced(s);
  if (p == nullptr) return std::nullopt;
  OriginalLayer layer;
  layer.z = p->z;
  bool first = true;
  for (; p != nullptr && (first || !p->startsLayer); p = peekPlaced(s)) {
    first = false;
    const Step& step = p->step;
    if (trace && step.kind != Step::Frame) {
      s.points.clear();
      traceMotion(step.motion, Kinematics::Cartesian, s.points);
      Point from = startOf(step, Kinematics::Cartesian);
      bool extrusion = step.kind == Step::Extrusion;
      for (Point to : s.points) {
        layer.segments.push_back({from, to, extrusion});
        from = to;
      }
      if (extrusion) drawPath(s.drawing, RunStyle{true}, startOf(step, Kinematics::Cartesian), s.points);
    }
    ++s.next;
  }
  layer.drawing = finishDrawing(s.drawing);
  ++s.layers;
  return layer;
}

// The original's layer at height `z`: layers below it that the converted
// file lacks are passed over; none when the original's next layer is higher.
std::optional<OriginalLayer> originalLayerAt(OriginalSide& s, double z) {
  for (;;) {
    if (!s.ahead) s.ahead = readOriginalLayer(s, true);
    if (!s.ahead) return std::nullopt;
    if (sameHeight(s.ahead->z, z)) {
      std::optional<OriginalLayer> found = std::move(s.ahead);
      s.ahead.reset();
      return found;
    }
    if (s.ahead->z > z) return std::nullopt;
    s.ahead.reset();
  }
}

// The converted file's layer being built.
struct ConvertedLayer {
  LayerRecord record;
  Drawing drawing;
  PathGrid grid;
  PathCompare compare;
  bool noLayerMarked = false;
  std::vector<Point> points;
};

struct Pass {
  explicit Pass(const LayerSink& onLayer) : onLayer(onLayer) {}
  PreviewSummary summary;
  ConvertedLayer layer;
  bool inLayer = false;
  std::optional<OriginalSide> original;
  const LayerSink& onLayer;
};

void finishLayer(Pass& pass) {
  if (!pass.inLayer) return;
  ConvertedLayer& l = pass.layer;
  finishCompare(l.compare, l.record.marks);
  l.record.drawing = finishDrawing(l.drawing);
  std::stable_sort(l.record.marks.begin(), l.record.marks.end(),
                   [](const Mark& a, const Mark& b) { return a.line < b.line; });
  for (const Mark& m : l.record.marks) ++pass.summary.marks[m.kind];
  pass.onLayer(l.record);
  pass.inLayer = false;
}

void startLayer(Pass& pass, double z) {
  finishLayer(pass);
  ConvertedLayer& l = pass.layer;
  l.record = LayerRecord{};
  l.record.index = pass.summary.layers++;
  l.record.z = z;
  l.grid = PathGrid{};
  l.compare = PathCompare{};
  l.noLayerMarked = false;
  if (pass.original) {
    if (auto found = originalLayerAt(*pass.original, z)) {
      l.grid = buildPathGrid(std::move(found->segments));
      l.compare.grid = &l.grid;
      l.record.original = std::move(found->drawing);
      l.record.compared = true;
      ++pass.summary.comparedLayers;
    }
  }
  pass.inLayer = true;
}

// Degrees the angle runs over in one motion (an arc may turn and come back).
double turnOf(const Motion& m) {
  if (!m.arc) return std::abs(m.to[Y] - m.from[Y]);
  double lowest = m.from[Y], highest = m.from[Y];
  for (int i = 1; i <= 64; ++i) {
    double y = motionPoint(m, i / 64.0)[Y];
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
  }
  return highest - lowest;
}

void markRename(Pass& pass, const Step& step) {
  const Position &from = step.motion.from, &to = step.motion.to;
  Point at = headPoint(Kinematics::Polar, step.machine[X], step.machine[Y]);
  double radius = to[X] - from[X];
  if (std::abs(radius) > LARGEST_RENAME) {
    Mark m{Mark::Rename, step.line, step.line, at, radius, 'X'};
    pass.layer.record.marks.push_back(m);
  }
  double turn = to[Y] - from[Y];
  double beyond = turn - 360 * std::round(turn / 360);
  if (std::abs(beyond) > LARGEST_RENAME) {
    Mark m{Mark::Rename, step.line, step.line, at, beyond, 'Y'};
    pass.layer.record.marks.push_back(m);
  }
}

void widenPrintBox(PreviewSummary& s, Point p) {
  s.lowX = std::min(s.lowX, p.x);
  s.lowY = std::min(s.lowY, p.y);
  s.highX = std::max(s.highX, p.x);
  s.highY = std::max(s.highY, p.y);
}

void placeStep(Pass& pass, const Step& step) {
  ConvertedLayer& l = pass.layer;
  LayerRecord& r = l.record;
  if (r.firstLine == 0) r.firstLine = step.line;
  r.lastLine = std::max(r.lastLine, step.line);
  if (step.kind == Step::Frame) {
    markRename(pass, step);
    return;
  }
  ++r.motions;
  bool extrusion = step.kind == Step::Extrusion;
  Point start = startOf(step, Kinematics::Polar);
  l.points.clear();
  traceMotion(step.motion, Kinematics::Polar, l.points);

  bool sweepAtCentre = !extrusion && step.motion.from[X] == 0 && std::abs(step.motion.to[X]) <= CENTRE_SWEEP;
  double turn = turnOf(step.motion);
  if (turn > LARGEST_TURN && !sweepAtCentre) {
    Position middle = motionPoint(step.motion, 0.5);
    r.marks.push_back({Mark::Turn, step.line, step.line, headPoint(Kinematics::Polar, middle[X], middle[Y]), turn});
  }
  if (pass.original && !r.compared && extrusion && !l.noLayerMarked) {
    r.marks.push_back({Mark::NoLayer, step.line, step.line, start, r.z});
    l.noLayerMarked = true;
  }

  drawPath(l.drawing, RunStyle{extrusion, step.speedFactor, step.flowFactor}, start, l.points);

  PreviewSummary& s = pass.summary;
  Point from = start;
  if (extrusion) widenPrintBox(s, start);
  for (Point p : l.points) {
    if (!sweepAtCentre) compareChord(l.compare, from, p, extrusion, step.line, r.marks);
    s.extent = std::max(s.extent, std::sqrt(p.x * p.x + p.y * p.y));
    if (extrusion) widenPrintBox(s, p);
    from = p;
  }
  s.lowestSpeed = std::min(s.lowestSpeed, step.speedFactor);
  s.highestSpeed = std::max(s.highestSpeed, step.speedFactor);
  s.lowestFlow = std::min(s.lowestFlow, step.flowFactor);
  s.highestFlow = std::max(s.highestFlow, step.flowFactor);
}

}  // namespace

std::uint64_t PreviewSummary::markCount() const {
  std::uint64_t n = 0;
  for (std::uint64_t m : marks) n += m;
  return n;
}

PreviewSummary buildPreview(LineReader& gcode, LineReader* original, const LayerSink& onLayer,
                            const std::function<void()>& onProgress) {
  Pass pass(onLayer);
  if (original) pass.original.emplace(*original);
  pass.summary.hasOriginal = original != nullptr;
  GcodeReader reader(gcode);
  LayerSplit split;
  std::vector<PlacedStep> placed;
  std::uint64_t nextProgress = LINES_PER_PROGRESS;
  for (bool more = true; more;) {
    Step step;
    more = nextStep(reader, step);
    placed.clear();
    if (more)
      splitStep(split, step, placed);
    else
      finishSplit(split, placed);
    for (const PlacedStep& p : placed) {
      if (p.startsLayer) startLayer(pass, p.z);
      placeStep(pass, p.step);
    }
    if (onProgress && reader.lineNumber >= nextProgress) {
      onProgress();
      nextProgress = reader.lineNumber + LINES_PER_PROGRESS;
    }
  }
  finishLayer(pass);

  PreviewSummary& s = pass.summary;
  s.lines = reader.lineNumber;
  s.motionLines = reader.motionLines;
  s.filament = reader.filament;
  s.filamentWithFlow = reader.filamentWithFlow;
  if (pass.original) {
    OriginalSide& o = *pass.original;
    if (o.ahead) o.ahead.reset();
    while (readOriginalLayer(o, false)) {
      if (onProgress) onProgress();
    }
    s.originalLayers = o.layers;
    s.originalFilament = o.reader.filament;
    s.originalFilamentWithFlow = o.reader.filamentWithFlow;
  }
  return s;
}

}  // namespace view
