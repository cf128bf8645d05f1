#include "view/preview.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <span>

#include "machine/ratio_spread.h"
#include "view/gcode_reader.h"
#include "view/head_path.h"
#include "view/layers.h"
#include "view/page_data.h"
#include "view/path_compare.h"
#include "view/path_grid.h"
#include "view/simplify.h"
#include "view/speed_ratio.h"

namespace view {

using words::LineReader;

namespace {

// A drawn line may leave out bends smaller than this (units); the page
// draws a 300-unit bed at about a fifth of a unit per pixel, and zooms.
constexpr double DRAWING_TOLERANCE = 0.01;
// A layer keeping more points than this draws the rest twice as coarsely,
// and so on, so that no layer makes the page slow.
constexpr std::size_t POINTS_BEFORE_COARSER = 100000;
constexpr std::uint64_t LINES_PER_PROGRESS = 1 << 16;
// How far from a motion's middle the original's segment whose speed it was
// asked for may lie (units): more than the converted path bows off it.
constexpr double ASKED_SPEED_REACH = 0.25;
// The original's segment that gave the last asked speed, or the one after
// it, serves again while this close, which spares most searches.
constexpr double ASKED_SPEED_KEPT = 0.05;
constexpr std::uint32_t NO_SEGMENT = UINT32_MAX;
// The move slider steps through at most this many moves of a layer (about
// 20 bytes of page each), every second one of a layer with more, and so on.
constexpr std::size_t MOVES_PER_LAYER = 4000;

double distance(Point a, Point b) {
  double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// A layer's drawing: runs of points sharing a style, simplified.
struct Drawing {
  RunStyle style;
  bool open = false;
  bool continues = false;     // the open run goes on from the last one written
  bool lastWritten = false;  // the run before it was written (it had 2 points)
  Point last;
  Simplifier simplifier;
  std::vector<Point> kept;
  std::size_t keptInLayer = 0;
  std::string bytes;
};

void closeRun(Drawing& d) {
  if (!d.open) return;
  endLine(d.simplifier, d.kept);
  d.lastWritten = d.kept.size() >= 2;
  if (d.lastWritten) (d.continues ? encodeContinuation : encodeRun)(d.style, d.kept, d.bytes);
  d.keptInLayer += d.kept.size();
  d.kept.clear();
  d.open = false;
}

bool bandOnlyDiffers(RunStyle a, const RunStyle& b) {
  a.speedBand = b.speedBand;
  return a == b;
}

void drawPath(Drawing& d, const RunStyle& style, Point start, std::span<const Point> points) {
  const bool joined = d.open && distance(d.last, start) <= 1e-6;
  if (!joined || !(d.style == style)) {
    const bool continues = joined && bandOnlyDiffers(d.style, style);
    closeRun(d);
    d.continues = continues && d.lastWritten;
    d.style = style;
    d.open = true;
    int coarser = static_cast<int>(std::min<std::size_t>(d.keptInLayer / POINTS_BEFORE_COARSER, 30));
    d.simplifier.tolerance = std::ldexp(DRAWING_TOLERANCE, coarser);
    startLine(d.simplifier, d.continues ? d.last : start, d.kept);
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
  double top = 0;       // the highest Z its extrusion reaches
  bool rises = false;   // Z rises along its extrusion (a spiral): it spans up to the next layer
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
  std::deque<OriginalLayer> ahead;  // read, not yet matched or passed over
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
  layer.top = p->z;
  bool first = true;
  for (; p != nullptr && (first || !p->startsLayer); p = peekPlaced(s)) {
    first = false;
    const Step& step = p->step;
    if (trace && step.kind != Step::Frame) {
      s.points.clear();
      traceMotion(step.motion, Kinematics::Cartesian, s.points);
      Point from = startOf(step, Kinematics::Cartesian);
      bool extrusion = step.kind == Step::Extrusion;
      double asked = askedSpeedOf(step.motion);
      for (Point to : s.points) {
        layer.segments.push_back({from, to, extrusion, asked, step.feature});
        from = to;
      }
      if (extrusion) {
        layer.top = std::max(layer.top, step.z);
        layer.rises = layer.rises || !sameHeight(step.motion.from[Z], step.motion.to[Z]);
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
// file lacks are passed over; none when the original's next layer is
// higher. A layer whose Z rises along its extrusion spans the heights up to
// the next one's, and serves every converted layer that begins there (its
// spiral cut elsewhere, or raised smoothly).
std::optional<OriginalLayer> originalLayerAt(OriginalSide& s, double z) {
  for (;;) {
    while (s.ahead.size() < 2) {
      std::optional<OriginalLayer> read = readOriginalLayer(s, true);
      if (!read) break;
      s.ahead.push_back(std::move(*read));
    }
    if (s.ahead.empty()) return std::nullopt;
    OriginalLayer& first = s.ahead.front();
    if (sameHeight(first.z, z)) {
      OriginalLayer found = std::move(first);
      s.ahead.pop_front();
      return found;
    }
    // Raised smoothly, the converted spiral may reach the layer's band a
    // little below the original's first point in it.
    const bool justBelow = first.rises && first.z - z <= (first.top - first.z) / 2;
    if (first.z > z) return justBelow ? std::optional<OriginalLayer>(first) : std::nullopt;
    const bool spans = first.rises && (s.ahead.size() > 1 ? z < s.ahead[1].z - 1e-6 : z <= first.top + 1e-6);
    if (spans) return first;  // a copy: the next converted layer may begin in it too
    s.ahead.pop_front();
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
  // Every `moveStride`th move's end, for the page's move slider: the
  // stride doubles whenever the layer holds more than MOVES_PER_LAYER.
  std::vector<MoveEnd> moves;
  std::uint64_t moveStride = 1, movesSeen = 0;
};

struct Pass {
  explicit Pass(const LayerSink& onLayer) : onLayer(onLayer) {}
  PreviewSummary summary;
  ConvertedLayer layer;
  bool inLayer = false;
  std::optional<OriginalSide> original;
  const LayerSink& onLayer;
  // The last asked speed the original gave, for travel and for extrusion.
  std::array<double, 2> lastAsked{NAN, NAN};
  std::array<std::uint32_t, 2> lastSegment{NO_SEGMENT, NO_SEGMENT};  // in this layer's grid
  int lastFeature = -1;  // the original's feature type at the last extrusion it gave a segment for
  machine::RatioSpread spread;
};

void finishLayer(Pass& pass) {
  if (!pass.inLayer) return;
  ConvertedLayer& l = pass.layer;
  finishCompare(l.compare, l.record.marks);
  l.record.drawing = finishDrawing(l.drawing);
  MoveEnd last;
  for (const MoveEnd& m : l.moves) encodeMove(m, last, l.record.moves);
  std::stable_sort(l.record.marks.begin(), l.record.marks.end(),
                   [](const Mark& a, const Mark& b) { return a.line < b.line; });
  for (const Mark& m : l.record.marks) ++pass.summary.marks[m.kind];
  pass.summary.layerSeconds.push_back(l.record.seconds);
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
  l.moves.clear();
  l.moveStride = 1;
  l.movesSeen = 0;
  pass.lastSegment = {NO_SEGMENT, NO_SEGMENT};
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

// The head's speed the slicer asked for where `step` runs, about `at`
// (units per second): the original's, from its nearest segment of the same
// kind in the layer, or the last one it gave; the file's own feed and M220
// factor until it gives one (and without an original).
double askedSpeedFor(Pass& pass, const Step& step, bool extrusion, Point at) {
  double& last = pass.lastAsked[extrusion];
  std::uint32_t& segment = pass.lastSegment[extrusion];
  const PathGrid& grid = pass.layer.grid;
  if (pass.layer.record.compared) {
    auto serves = [&](std::uint32_t i) {
      return i < grid.segments.size() && grid.segments[i].extrusion == extrusion &&
             distanceToSegment(at, grid.segments[i]) <= ASKED_SPEED_KEPT;
    };
    if (segment != NO_SEGMENT && serves(segment + 1)) ++segment;
    else if (segment == NO_SEGMENT || !serves(segment))
      if (!nearestOfKind(grid, at, ASKED_SPEED_REACH, extrusion, segment)) segment = NO_SEGMENT;
    if (segment != NO_SEGMENT) {
      last = grid.segments[segment].askedSpeed;
      if (extrusion) pass.lastFeature = grid.segments[segment].feature;
    }
  }
  return std::isnan(last) ? askedSpeedOf(step.motion) : last;
}

// Draws `step`, traced in the layer's points, in pieces of one speed band
// each (an arc, rare in a converted file, whole, in the band of most of its
// length); the points are traced again piece by piece where the band
// changes.
void drawMotion(ConvertedLayer& l, const Step& step, bool extrusion, int feature, Point start,
                const SpeedProfile& profile) {
  std::array<int, SPEED_PIECES> band{};
  for (int i = 0; i < SPEED_PIECES; ++i) band[i] = speedBandOf(profile.ratio[i]);
  RunStyle style{extrusion, step.speedFactor, step.flowFactor, band[0], extrusion ? feature : -1, step.turnLowered};
  if (step.motion.arc || std::all_of(band.begin(), band.end(), [&](int b) { return b == band[0]; })) {
    if (step.motion.arc)
      style.speedBand = band[std::max_element(profile.length.begin(), profile.length.end()) - profile.length.begin()];
    drawPath(l.drawing, style, start, l.points);
    return;
  }
  l.points.clear();
  Point from = start;
  for (int first = 0; first < SPEED_PIECES;) {
    int end = first + 1;
    while (end < SPEED_PIECES && band[end] == band[first]) ++end;
    Motion piece = step.motion;
    piece.from = motionPoint(step.motion, static_cast<double>(first) / SPEED_PIECES);
    if (end < SPEED_PIECES) piece.to = motionPoint(step.motion, static_cast<double>(end) / SPEED_PIECES);
    const std::size_t begin = l.points.size();
    traceMotion(piece, Kinematics::Polar, l.points);
    style.speedBand = band[first];
    drawPath(l.drawing, style, from, std::span<const Point>(l.points).subspan(begin));
    from = l.points.back();
    first = end;
  }
}

void keepMoveEnd(ConvertedLayer& l, const Step& step, bool extrusion) {
  if (l.movesSeen++ % l.moveStride != 0) return;
  l.moves.push_back({step.line, step.motion.to[X], step.motion.to[Y], extrusion});
  if (l.moves.size() <= MOVES_PER_LAYER) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < l.moves.size(); i += 2) l.moves[kept++] = l.moves[i];
  l.moves.resize(kept);
  l.moveStride *= 2;
}

void placeStep(Pass& pass, const Step& step) {
  ConvertedLayer& l = pass.layer;
  LayerRecord& r = l.record;
  if (r.firstLine == 0) r.firstLine = step.line;
  r.lastLine = std::max(r.lastLine, step.line);
  r.seconds += step.seconds;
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

  const double asked = askedSpeedFor(pass, step, extrusion, l.points[l.points.size() / 2]);
  const SpeedProfile profile = speedProfileOf(step.motion, Kinematics::Polar, asked);
  drawMotion(l, step, extrusion, step.feature >= 0 ? step.feature : pass.lastFeature, start, profile);
  keepMoveEnd(l, step, extrusion);
  if (extrusion)
    for (int i = 0; i < SPEED_PIECES; ++i) pass.spread.add(profile.ratio[i], profile.length[i]);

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
  s.seconds = reader.seconds;
  s.untimedMoves = reader.untimedMoves;
  s.speedLow = pass.spread.percentile(0.05);
  s.speedMedian = pass.spread.percentile(0.5);
  s.speedHigh = pass.spread.percentile(0.95);
  s.features = reader.features;
  s.inches = reader.inches;
  s.bedRadius = reader.givenBedRadius > 0 ? reader.givenBedRadius : reader.bedRadius;
  s.exact = reader.exact;
  s.maxTurnRate = reader.maxTurnRate;
  if (pass.original) {
    OriginalSide& o = *pass.original;
    o.ahead.clear();
    while (readOriginalLayer(o, false)) {
      if (onProgress) onProgress();
    }
    s.originalLayers = o.layers;
    s.originalFilament = o.reader.filament;
    s.originalFilamentWithFlow = o.reader.filamentWithFlow;
    s.originalSeconds = o.reader.seconds;
    s.originalUntimedMoves = o.reader.untimedMoves;
    if (s.features.empty()) s.features = o.reader.features;
    if (s.bedRadius == 0) s.bedRadius = o.reader.bedRadius;
  }
  return s;
}

}  // namespace view
